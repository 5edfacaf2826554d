/*
 * Takes a chosen search result into the queue in two steps. name() settles the name, folders and
 * password, or stops the add; queueFetched() takes such a naming with the fetched page, stores the
 * NZB and hands the job to host.Import. The host's callbacks and settings are tested before use,
 * so a host may leave them out.
 */
#include "search/ui/SearchQueueing.h"

#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "search/SearchHttp.h"

#include <QLabel>
#include <QMessageBox>

namespace SearchQueueing {

bool mayAdd(const SearchTabHost &host, int tag) {
  return tag != 4 || !host.Playing || !host.Playing();
}

std::optional<SearchNzbNaming> name(const SearchTabHost &host, const QString &subject,
                                    bool passwordProtected, int tag, QWidget *parent) {
  if (passwordProtected) {
    QMessageBox box(QMessageBox::Warning, parent ? parent->window()->windowTitle() : QString(),
                    LangText(LangConst::hov_pw_protected_se),
                    QMessageBox::Abort | QMessageBox::Ignore, parent);
    // Any answer but Ignore, closing the box included, ends the add.
    if (box.exec() != QMessageBox::Ignore) {
      return std::nullopt;
    }
  }
  const QString cleaned = Newzbinunderscore(subject, TImportSettings::fromOptions(Options));
  TSelectNameRecord rec;
  const TNamingSettings settings =
      host.Settings ? namingSettingsFrom(*host.Settings) : TNamingSettings();
  // All three must hold for the dialog: a host without NameDialog gets the automatic name even
  // with PromptForName on.
  if (host.Settings && host.Settings->PromptForName && host.NameDialog) {
    ExecuteSelectName(cleaned, rec, settings, *host.NameDialog);
    if (!rec.Accepted) {
      return std::nullopt;
    }
  } else {
    AutoSelectName(cleaned, rec, settings);
  }
  SearchNzbNaming naming;
  naming.Name = SafeFileName(rec.Name);
  naming.DownloadDir = rec.DownloadDir;
  naming.UnrarDir = rec.UnrarDir;
  naming.Password = rec.Extra;
  naming.Unpack = rec.Unrar();
  naming.Choice = SearchAddChoice::fromTag(tag);
  // True here means that the user has answered the warning with Ignore.
  naming.NoRefund = passwordProtected;
  return naming;
}

void queueFetched(const SearchTabHost &host, const QByteArray &page, const SearchNzbNaming &naming,
                  const QUrl &url, const QString &logPrefix, QLabel *status) {
  // The host's own folder wins; the settings' NZBDir stands in when it is empty.
  const QString folder =
      !host.NzbFolder.isEmpty() || !host.Settings ? host.NzbFolder : host.Settings->NZBDir;
  const SearchNzbOutcome out = storeSearchNzb(page, naming, folder);
  if (out.Job) {
    if (host.Import) {
      host.Import(*out.Job);
    }
    transmitmsg(
        true,
        logPrefix +
            LangEnglish(LangConst::search_nzb_queued).arg(searchUrlForLog(url), out.Job->Name),
        0);
    return;
  }
  // One arg() call with three values fills the places in one pass, so a %20 in the address is not
  // taken for a place. The label gets the user's language, the log English.
  const QString text =
      LangText(LangConst::search_nzb_refused).arg(searchUrlForLog(url), naming.Name, out.Error);
  if (status) {
    status->setText(text);
  }
  transmitmsg(false,
              logPrefix + LangEnglish(LangConst::search_nzb_refused)
                              .arg(searchUrlForLog(url), naming.Name, out.Error),
              2);
}

} // namespace SearchQueueing
