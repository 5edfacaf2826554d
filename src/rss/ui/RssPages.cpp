/*
 * Keeps one TRSSForm per open feed as a tab beside a placeholder page that stays for good, and
 * finds the tabs by feed id. Both the start-up load and the opening of a single feed go through
 * openOne, which builds and loads a form before adding it. m_forms and the tabs hold the same
 * forms and change together in openOne and CloseRSSForm, but their orders may differ, since tabs
 * are moved. Opening or closing one feed leaves the tab headers as they are;
 * UpdateRSSPageVisibility sets them.
 */
#include "rss/ui/RssPages.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/ui/LanguageHook.h"
#include "rss/RssDatabase.h"
#include "rss/ui/TRSSForm.h"
#include "shell/ui/ErrorBox.h"
#include "stats/SqliteDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
const QString PlaceholderName = QStringLiteral("defaultrsspage");
}

RssPages::RssPages(const QString &databasePath, QWidget *parent)
    : QTabWidget(parent), m_databasePath(databasePath) {
  setObjectName(QStringLiteral("RSS_PageControl"));
  auto *placeholder = new QWidget(this);
  placeholder->setObjectName(PlaceholderName);
  auto *layout = new QVBoxLayout(placeholder);
  auto *label = new QLabel(
      QStringLiteral(
          "Press the RSS buton on the main toolbar to add/delete/edit/activate your RSS feeds"),
      placeholder);
  label->setObjectName(QStringLiteral("rss_back_label"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  addTab(placeholder, PlaceholderName);
  UpdateRSSPageVisibility();
  setProperty("languageSection", QStringLiteral("TRSSPages"));
  new LanguageHook(this);
}

RssPages::~RssPages() = default;

bool RssPages::isPlaceholder(int page) const {
  return widget(page) && widget(page)->objectName() == PlaceholderName;
}

void RssPages::showError(const QString &where, const QStringList &reasons) {
  // SQLite's reasons, in English, are for the log; the box names the step
  // that failed after the text of the window's language.
  transmitmsg(false, QStringLiteral("[RSS] %1: %2").arg(where, reasons.join(QStringLiteral("; "))),
              2);
  const QString text =
      LangText(LangConst::setuprss_errormsg2) + QStringLiteral(" (") + where + QLatin1Char(')');
  emit errorShown(text);
  ShowErrorBox(this, text, QApplication::applicationDisplayName());
}

// Kept for tabs opened later and handed to the open ones. Null withdraws the dialog, as RssWiring
// does before its own dialog is destroyed.
void RssPages::setNameDialog(SelectNameHost *dialog) {
  m_nameDialog = dialog;
  for (TRSSForm *form : m_forms) {
    form->setNameDialog(dialog);
  }
}

void RssPages::setImportSink(const RssImportSink &sink) {
  m_importSink = sink;
  for (TRSSForm *form : m_forms) {
    form->setImportSink(sink);
  }
}

QString RssPages::openOne(qint64 feedId, bool autoTimer) {
  auto *form = new TRSSForm(m_databasePath, feedId, m_clock, this);
  form->setNameDialog(m_nameDialog);
  form->setImportSink(m_importSink);
  // The form is not a page yet: one whose state cannot be read is deleted here without having
  // shown as a tab.
  try {
    form->LoadFeedState();
  } catch (const SqliteError &e) {
    delete form;
    return QString::fromUtf8(e.what());
  }
  // After the load, since pressing the timer passes on the interval that the saved settings have
  // just put into the combo box.
  if (autoTimer) {
    form->pressTimer();
  }
  const int page = addTab(form, form->FeedName());
  // The caption sent during the load came before this connection, so addTab takes FeedName()
  // itself. indexOf gives -1 once the page is removed.
  connect(form, &TRSSForm::captionChanged, this, [this, form](const QString &caption) {
    const int at = indexOf(form);
    if (at >= 0) {
      setTabText(at, caption);
    }
  });
  setTabVisible(page, true);
  m_forms << form;
  return QString();
}

void RssPages::LoadAndApplyRSSFeed() {
  // A feed that cannot be read is named, and the others still open.
  QStringList failures;
  try {
    for (const RssFeedRow &row : RssDatabase(m_databasePath).feeds(true)) {
      const QString failure = openOne(row.Id, row.AutoTimer);
      if (!failure.isEmpty()) {
        failures << QStringLiteral("%1: %2").arg(row.Name, failure);
      }
    }
  } catch (const SqliteError &e) {
    failures << QString::fromUtf8(e.what());
  }
  if (!failures.isEmpty()) {
    showError(QStringLiteral("LoadAndApplyRSSFeed"), failures);
  }
  UpdateRSSPageVisibility();
  ActivateRSSForm(-1);
}

TRSSForm *RssPages::FindRSSForm(qint64 feedId) const {
  for (TRSSForm *form : m_forms) {
    if (form->FeedId() == feedId) {
      return form;
    }
  }
  return nullptr;
}

void RssPages::ReloadRSSForm() {
  try {
    const RssDatabase db(m_databasePath);
    int count = 0;
    for (const RssFeedRow &row : db.feeds(true)) {
      TRSSForm *form = FindRSSForm(row.Id);
      if (!form) {
        continue;
      }
      ++count;
      QStringList urls;
      for (const RssUrlRow &url : db.urls(row.Id)) {
        urls << url.Url;
      }
      form->setFeed(row.Name, urls);
      if (this->count() >= count) {
        // The tabs take the order of the database, and the placeholder drifts behind them: from
        // placeholder, B, A with the stored order A, B the moves give A, placeholder, B and then
        // A, B, placeholder.
        tabBar()->moveTab(indexOf(form), count - 1);
      }
    }
  } catch (const SqliteError &e) {
    showError(QStringLiteral("ReloadRSSForm"), {QString::fromUtf8(e.what())});
  }
}

qint64 RssPages::ActiveRSSFeedId() const {
  for (TRSSForm *form : m_forms) {
    if (currentWidget() == form) {
      return form->FeedId();
    }
  }
  return -1;
}

void RssPages::ActivateRSSForm(qint64 feedId) {
  if (TRSSForm *form = FindRSSForm(feedId)) {
    setCurrentWidget(form);
    return;
  }
  // Reached for an id without a tab, such as the -1 of LoadAndApplyRSSFeed: the first feed page is
  // chosen, and the placeholder just when it is the one page.
  setCurrentIndex(count() - 1);
  if (count() > 1) {
    for (int i = 0; i < count(); ++i) {
      if (!isPlaceholder(i)) {
        setCurrentIndex(i);
        return;
      }
    }
  } else {
    setCurrentIndex(0);
  }
}

void RssPages::OpenRSSForm(qint64 feedId) {
  QString failure;
  try {
    const RssFeedRow row = RssDatabase(m_databasePath).feed(feedId);
    failure = row.Id < 0 ? QStringLiteral("feed %1 is not stored").arg(feedId)
                         : openOne(row.Id, row.AutoTimer);
  } catch (const SqliteError &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) {
    showError(QStringLiteral("OpenRSSForm"), {failure});
  }
}

void RssPages::OpenRSSFormIfAbsent(qint64 feedId) {
  if (!FindRSSForm(feedId)) {
    OpenRSSForm(feedId);
  }
}

void RssPages::CloseRSSForm(qint64 feedId, bool save) {
  // Backwards, so that removeAt does not shift the indexes still to be visited.
  for (qsizetype i = m_forms.size() - 1; i >= 0; --i) {
    TRSSForm *form = m_forms[i];
    if (form->FeedId() != feedId) {
      continue;
    }
    if (!save) {
      form->SaveOnClose = false;
    }
    form->closeTab();
    m_forms.removeAt(i);
    // removeTab takes the page out without deleting it; deleteLater does that once control is back
    // in the event loop.
    removeTab(indexOf(form));
    form->deleteLater();
  }
}

void RssPages::UpdateRSSPageVisibility() {
  // The placeholder counts as a page even while hidden: one feed gives 2 and no headers, two feeds
  // give 3.
  const bool headers = count() >= 3;
  for (int i = 0; i < count(); ++i) {
    setTabVisible(i, !isPlaceholder(i) || count() == 1);
  }
  tabBar()->setVisible(headers);
}

void RssPages::closeAll() {
  // Ends because CloseRSSForm takes the last form out of m_forms in each round.
  while (!m_forms.isEmpty()) {
    CloseRSSForm(m_forms.constLast()->FeedId(), true);
  }
}
