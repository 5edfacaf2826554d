/*
 * Builds the list models, the search object and the two tabs, then connects them to the main
 * window, the download engine and the settings. Tab visits load the newsgroup list and may age the
 * results, while two timers take in search results and repeat the ageing. User actions travel from
 * the tabs' signals to the methods here, which call the search, the queue or the NZB export and
 * send warnings back through messageRequested. Models and search are made before the tabs, which
 * hold references to them, and the destructor unhooks the outside callbacks before these objects
 * go.
 */
#include "newsgroups/ui/NewsgroupTabsWiring.h"

#include "engine/DownloadEngine.h"
#include "engine/MainWorkerHost.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/nzb/NzbExport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/DropDownLimit.h"
#include "newsgroups/AllGroupsFile.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/XpatExport.h"
#include "newsgroups/XpatResultModel.h"
#include "newsgroups/XpatSearch.h"
#include "newsgroups/ui/NewsgroupsTab.h"
#include "newsgroups/ui/XpatTab.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTabWidget>

namespace {

// Settings points at the global Options. The cast leaves Workers null when the host is of another
// type, and the constructor then skips the range connections.
NewsgroupTabsParts partsOf(ZendrikRuntime &runtime, SelectNameHost *nameDialog) {
  DownloadEngine &engine = runtime.engine();
  NewsgroupTabsParts parts;
  parts.Queue = &engine.queue();
  parts.Downloads = &engine.Downloads;
  parts.Handout = &engine.handout();
  parts.Connections = &engine.connections();
  parts.Workers = dynamic_cast<MainWorkerHost *>(runtime.workerHost());
  parts.QueueServices = &runtime;
  parts.Settings = &Options;
  parts.MiscFolder = DataDir + QStringLiteral("misc");
  parts.NameDialog = nameDialog;
  return parts;
}

const QString NewsgroupsSheet = QStringLiteral("newsgroup_tabsheet");
const QString XpatSheet = QStringLiteral("xpat_tabsheet");

} // namespace

// Downloads and Handout are dereferenced here and must not be null. Settings may be null, in which
// case the global Options stand in.
NewsgroupTabsWiring::NewsgroupTabsWiring(TZendrikMainForm &window, const NewsgroupTabsParts &parts)
    : m_window(&window), m_parts(parts) {
  TOptions &options = parts.Settings ? *parts.Settings : Options;
  // The fallback is stored back because the later methods read m_parts.Settings without a null
  // check.
  m_parts.Settings = &options;
  m_groups = std::make_unique<GroupListModel>();
  m_results = std::make_unique<XpatResultModel>(parts.Queue, options);
  m_search =
      std::make_unique<XpatSearch>(*parts.Downloads, parts.Handout->XPATButtons, parts.Connections);
  // The boxes share the window's one filter timer with the queue's box.
  FilterTimer &filter = window.filterTimer();
  m_newsgroupsTab = new NewsgroupsTab(*m_groups, filter, options.CaseInsensitiveSubjectfilters);
  m_xpatTab = new XpatTab(*m_results, m_groups->favourites(), *m_search, filter, options);
  // The tabs enter the window before its layout is restored, since the restored columns and
  // toolbars belong to widgets that must exist by then.
  window.setTabContent(NewsgroupsSheet, m_newsgroupsTab);
  window.setTabContent(XpatSheet, m_xpatTab);
  // The tabs' columns, toolbars and XPAT choices kept in config.zdk.
  if (!window.layoutFile().isEmpty()) {
    window.restoreLayout(window.layoutFile());
  }
  // Comes after the restore because saved widths may be narrower than the titles; done earlier,
  // the layout would undo it.
  m_newsgroupsTab->widenCutHeaders();

  // The saved list (and its favourites) is read before a fetch merges the
  // server's list into it: merged into an unread, empty list the ticks of
  // the saved one were lost, and the next save wrote the list without them.
  connect(m_newsgroupsTab, &NewsgroupsTab::fetchRequested, this, [this] {
    loadGroupList();
    m_search->fetchGroups();
  });
  connect(m_xpatTab, &XpatTab::queueRequested, this,
          &NewsgroupTabsWiring::XPAT_addtoqueuemenuitemClick);
  connect(m_xpatTab, &XpatTab::exportRequested, this,
          &NewsgroupTabsWiring::XPAT_exporttoNZBmenuitemClick);
  if (MainWorkerHost *workers = parts.Workers) {
    // The range travels both ways: a choice in the tab is written to the workers' XpatEdits, and a
    // change on the workers' side is shown in the tab by the callback below. That callback
    // captures this object, so the destructor has to replace it with an empty one.
    connect(m_xpatTab, &XpatTab::rangeChosen, this,
            [workers](const QString &from, const QString &last) {
              workers->XpatEdits = {from, last};
            });
    workers->setXpatEditsChanged([this, workers] {
      if (m_xpatTab) {
        m_xpatTab->setRange(workers->XpatEdits.From, workers->XpatEdits.Last);
      }
    });
  }
  connect(this, &NewsgroupTabsWiring::messageRequested, &window, &TZendrikMainForm::requestWarning);
  connect(m_xpatTab, &XpatTab::searchRefused, this, &NewsgroupTabsWiring::messageRequested);
  connect(&window, &TZendrikMainForm::tabActivated, this, &NewsgroupTabsWiring::tabShown);
  // An undocked tab shows in its own window without being activated.
  connect(&window, &TZendrikMainForm::tabUndocking, this, &NewsgroupTabsWiring::tabShown);
  connect(&window, &TZendrikMainForm::settingsApplied, this,
          &NewsgroupTabsWiring::ApplyDropDownLimit);
  ApplyDropDownLimit();
  // The list is saved here and again in the destructor. After a successful first save the changed
  // flag is down and the second call does nothing; after a failure it is another attempt.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &NewsgroupTabsWiring::saveGroupList);

  m_resultTimer.setTimerType(Qt::PreciseTimer);
  m_resultTimer.setInterval(500);
  connect(&m_resultTimer, &QTimer::timeout, this, &NewsgroupTabsWiring::updatexpatlist);
  m_resultTimer.start();
  m_ageTimer.setInterval(60000);
  connect(&m_ageTimer, &QTimer::timeout, this, [this] {
    if (m_parts.Settings->XPATAgeing && m_xpatShown) {
      XPATage();
    }
  });
  m_ageTimer.start();
  // The page that is already current was activated before the connections above existed, so its
  // visit is reported by hand. Without this a program starting on one of the two tabs would not
  // load the list until the next tab change.
  if (QTabWidget *pages = window.mainpagecontrol()) {
    if (QWidget *current = pages->currentWidget()) {
      tabShown(current->objectName());
    }
  }
}

// Delegates the building to the other constructor, then registers the finished models with the
// runtime. m_runtime is set only on this path, so the destructor withdraws just what was
// registered here.
NewsgroupTabsWiring::NewsgroupTabsWiring(TZendrikMainForm &window, ZendrikRuntime &runtime,
                                         SelectNameHost *nameDialog)
    : NewsgroupTabsWiring(window, partsOf(runtime, nameDialog)) {
  m_runtime = &runtime;
  runtime.setNewsgroupServices(m_groups.get(), m_results.get());
}

void NewsgroupTabsWiring::ApplyDropDownLimit() {
  if (m_xpatTab) {
    ::ApplyDropDownLimit({m_xpatTab->searchCombo()}, m_parts.Settings->GlobalDropdownLimit);
  }
}

// The runtime and the workers lose their pointers into this object first, while the models still
// exist. The list is then saved, which needs m_groups. m_runtime is a QPointer and reads as null
// if the runtime was destroyed earlier.
NewsgroupTabsWiring::~NewsgroupTabsWiring() {
  if (m_runtime) {
    m_runtime->setNewsgroupServices(nullptr, nullptr);
  }
  if (m_parts.Workers) {
    m_parts.Workers->setXpatEditsChanged({});
  }
  saveGroupList();
  // The rows go before the queue that points at them.
  m_results->clear();
}

NewsgroupsTab *NewsgroupTabsWiring::newsgroupsTab() const {
  return m_newsgroupsTab;
}

XpatTab *NewsgroupTabsWiring::xpatTab() const {
  return m_xpatTab;
}

QString NewsgroupTabsWiring::groupListPath() const {
  return m_parts.MiscFolder + QStringLiteral("/allgroups.zdk");
}

// Runs for activated and undocking tabs alike. m_xpatShown is updated before the early return, so
// moving to an unrelated tab also stops the minute timer's ageing.
void NewsgroupTabsWiring::tabShown(const QString &sheet) {
  m_xpatShown = sheet == XpatSheet;
  if (sheet != NewsgroupsSheet && sheet != XpatSheet) {
    return;
  }
  loadGroupList();
  // Ageing on a visit is limited to once in 60 seconds: last aged at 12:00:00, a visit at 12:00:45
  // does nothing and one at 12:01:00 ages the rows. An invalid m_lastAgeing means no ageing has
  // run yet.
  if (m_xpatShown && m_parts.Settings->XPATAgeing &&
      (!m_lastAgeing.isValid() || m_lastAgeing.secsTo(m_results->clock().now()) >= 60)) {
    XPATage();
  }
}

void NewsgroupTabsWiring::loadGroupList() {
  if (m_groups->GroupListLoaded) {
    return;
  }
  const AllGroupsFile::ReadResult read = AllGroupsFile::load(groupListPath());
  m_groups->setGroups(read.Groups);
  // A damaged file is written anew from what was read at the end.
  m_groups->GroupListChanged = read.Damaged;
  // Nothing is filtered out at this point, so the count stands on both sides, as in "120/120".
  const QString count = QString::number(read.Groups.size());
  if (m_newsgroupsTab) {
    m_newsgroupsTab->showStatus(count + QLatin1Char('/') + count);
  }
  if (read.Damaged) {
    const QString text = FormatText(LangText(LangConst::ng_allgroups_damaged),
                                    {QDir::toNativeSeparators(groupListPath()), count, read.Error});
    transmitmsg(false, text, 2);
    emit messageRequested(text);
  }
}

// The changed flag falls only after a successful write. A failed save is logged and leaves it set,
// so the list still counts as unsaved.
void NewsgroupTabsWiring::saveGroupList() {
  if (!m_groups->GroupListChanged) {
    return;
  }
  QString error;
  if (AllGroupsFile::save(groupListPath(), m_groups->groups(), &error)) {
    m_groups->GroupListChanged = false;
  } else {
    transmitmsg(false, groupListPath() + QStringLiteral(": ") + error, 2);
  }
}

// Called by the 500 ms timer. The search state is refreshed on each tick, even when no results
// came in, because the button flags are plain values that send no signal when they change.
void NewsgroupTabsWiring::updatexpatlist() {
  if (m_parts.Downloads) {
    m_results->updatexpatlist(m_parts.Downloads->XoverResults);
  }
  if (m_xpatTab) {
    m_xpatTab->showSearchState();
  }
}

// The start time is noted before the work and taken from the model's own clock, the one tabShown()
// compares against. The separate QElapsedTimer just measures the duration for the log.
void NewsgroupTabsWiring::XPATage() {
  m_lastAgeing = m_results->clock().now();
  QElapsedTimer timer;
  timer.start();
  m_results->XPATage();
  transmitmsg(true,
              QStringLiteral("XPAT list ageing done in ") + QString::number(timer.elapsed()) +
                  QStringLiteral("ms"),
              0);
}

// Queues the selected rows under one shared target. Open and ViewHeader take theirs from the
// settings and never ask for a name; the other tags name it after the subject of the first
// selected row, so with five rows selected the first one decides for all five.
void NewsgroupTabsWiring::XPAT_addtoqueuemenuitemClick(XpatQueueing::Tag tag) {
  if (!m_xpatTab || !m_parts.Queue) {
    return;
  }
  const QList<TXPATResultData *> rows = m_xpatTab->selectedRows();
  if (rows.isEmpty()) {
    return;
  }
  const TOptions &options = *m_parts.Settings;
  XpatQueueing::Target target;
  if (tag == XpatQueueing::Tag::Open || tag == XpatQueueing::Tag::ViewHeader) {
    target = XpatQueueing::OpenTarget(options);
  } else {
    TSelectNameRecord rec;
    const TNamingSettings settings = namingSettingsFrom(options);
    // The prompt needs both the option and a dialog host; if either is lacking the name is chosen
    // automatically. Cancelling the prompt returns before anything is queued.
    if (options.PromptForName && m_parts.NameDialog) {
      ExecuteSelectName(rows.first()->Subject, rec, settings, *m_parts.NameDialog);
      if (!rec.Accepted) {
        return;
      }
    } else {
      AutoSelectName(rows.first()->Subject, rec, settings);
    }
    target = {rec.Name, rec.DownloadDir, rec.UnrarDir, rec.Unrar(), rec.Extra};
  }
  const XpatQueueing::Outcome outcome = XpatQueueing::AddXPATSelectionToQueue(
      *m_parts.Queue, *m_results, rows, tag, target, options, m_parts.QueueServices);
  if (!outcome.PathWarning.isEmpty()) {
    emit messageRequested(outcome.PathWarning);
  }
}

void NewsgroupTabsWiring::XPAT_exporttoNZBmenuitemClick() {
  // The selection is checked here so that no dialog opens for nothing, and is read again by
  // exportSelection() once the file is chosen.
  if (!m_xpatTab || m_xpatTab->selectedRows().isEmpty()) {
    return;
  }
  QFileDialog dialog(m_xpatTab->window(), LangText(LangConst::main_savenzbfile),
                     NormalizePath(m_parts.Settings->NZBDir + QLatin1Char('/')),
                     LangText(LangConst::main_nzbfilefilter) + QStringLiteral(" (*.nzb)"));
  dialog.setObjectName(QStringLiteral("XPAT_exportdialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("nzb"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  QString error;
  if (!exportSelection(dialog.selectedFiles().first(), &error)) {
    transmitmsg(false, error, 2);
    emit messageRequested(error);
  }
}

// Returns false without touching error when there is no tab or the selection gives no entries.
// Otherwise the result and the error text come from ExportEntries.
bool NewsgroupTabsWiring::exportSelection(const QString &path, QString *error) {
  if (!m_xpatTab) {
    return false;
  }
  QList<TNzbExportEntry> entries = XpatExportEntries(m_xpatTab->selectedRows());
  if (entries.isEmpty()) {
    return false;
  }
  return NzbExport::ExportEntries(entries, path, error);
}
