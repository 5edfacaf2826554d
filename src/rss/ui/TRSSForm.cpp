/*
 * Shows one feed as a tab: two docked toolbars, a panel with the filter text, and the item list,
 * around an RssFeed that holds the data and an RssFeedFetcher that works on it. Timers drive the
 * fetcher, whose signals come back to redraw the list and the buttons. Settings travel both ways:
 * applySettings puts the stored ones into the widgets, takeSettings reads the widgets back, and
 * m_loading keeps the second from acting during the first. The order of use is constructor,
 * LoadFeedState, closeTab, deletion; closeTab, not the destructor, saves.
 */
#include "rss/ui/TRSSForm.h"

#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/SubjectUtils.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/ThemeIcons.h"
#include "foundation/ui/ToolbarDock.h"
#include "rss/RssUrlLine.h"
#include "rss/ui/RssItemModel.h"
#include "rss/ui/TSynSampleSyn.h"
#include "shell/ProgramIdentity.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/MainWindowSettings.h"
#include "stats/SqliteDatabase.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Twenty minutes, so that the help can stay up while filters are being written.
constexpr int HelpShowMs = 1200000;

// An empty text makes an icon-only button, which shows the fallback when the theme lacks the icon;
// a button with a text then shows the text alone. The filter toggle, for example, becomes a plain
// "+".
QToolButton *toolButton(QToolBar *bar, const char *name, const char *text, const char *hint,
                        const char *icon, bool checkable, const char *fallback = "") {
  auto *button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(text));
  button->setToolTip(QString::fromLatin1(hint));
  button->setCheckable(checkable);
  button->setIcon(ThemeIcon(QString::fromLatin1(icon)));
  if (!*text && button->icon().isNull()) {
    // No icon theme: a short sign keeps the button visible.
    button->setText(QString::fromLatin1(fallback));
  }
  button->setToolButtonStyle(*text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  if (button->icon().isNull()) {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  bar->addWidget(button);
  return button;
}

QList<int> selectedRows(const QTreeView *view) {
  QList<int> rows;
  for (const QModelIndex &index : view->selectionModel()->selectedRows()) {
    rows << index.row();
  }
  // The selection comes in no promised order; sorting lets several items enter the queue from the
  // top of the list down.
  std::sort(rows.begin(), rows.end());
  return rows;
}

} // namespace

TRSSForm::TRSSForm(const QString &databasePath, qint64 feedId, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_clock(clock ? *clock : Clock::system()), m_feed(databasePath, feedId) {
  setObjectName(QStringLiteral("RSSForm"));
  setProperty("languageSection", QStringLiteral("TRSSForm"));
  // The fetcher has to exist before buildWindow, which connects the Abort button to it, and after
  // m_feed and m_clock, which it is given.
  m_fetcher =
      std::make_unique<RssFeedFetcher>(m_feed, m_clock, programTitleAndVersion().toUtf8(), this);
  m_fetcher->ApplyProxy(Options);
  buildWindow();
  buildPopup();
  connect(m_fetcher.get(), &RssFeedFetcher::rowsChanged, this, &TRSSForm::rowsChanged);
  connect(m_fetcher.get(), &RssFeedFetcher::controlsChanged, this, &TRSSForm::showControls);
  connect(m_fetcher.get(), &RssFeedFetcher::problem, this, [this](const QString &text) {
    m_problem->setText(text);
    m_problem->setVisible(true);
  });
  for (QTimer *t : {&m_pumpTimer, &m_refreshTimer, &m_recycleTimer, &m_nameFilterTimer}) {
    t->setTimerType(Qt::PreciseTimer);
  }
  // One second, one minute, one hour and half a second. The pump and recycle timers run from the
  // constructor on; the refresh timer waits for the Timer button, and the name filter timer, a
  // single shot, for a change of the name filter.
  m_pumpTimer.setInterval(1000);
  m_refreshTimer.setInterval(60000);
  m_recycleTimer.setInterval(3600000);
  m_nameFilterTimer.setInterval(500);
  m_nameFilterTimer.setSingleShot(true);
  connect(&m_pumpTimer, &QTimer::timeout, m_fetcher.get(), &RssFeedFetcher::PumpTick);
  connect(&m_refreshTimer, &QTimer::timeout, m_fetcher.get(), &RssFeedFetcher::AutoRefreshTick);
  connect(&m_recycleTimer, &QTimer::timeout, this, &TRSSForm::RecycleTick);
  connect(&m_nameFilterTimer, &QTimer::timeout, this, &TRSSForm::NameFilterTick);
  m_pumpTimer.start();
  m_recycleTimer.start();
  new LanguageHook(this, [this] { applyLanguage(); });
}

TRSSForm::~TRSSForm() {
  for (QTimer *t : {&m_pumpTimer, &m_refreshTimer, &m_recycleTimer, &m_nameFilterTimer}) {
    t->stop();
  }
}

void TRSSForm::buildWindow() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The dock holds the two toolbars; the user moves them within its rows,
  // and the feed's settings place them again.
  m_dock = NewToolbarDock(this, QStringLiteral("RSSDock"));
  QMainWindow *dock = m_dock;
  m_tb1 = new QToolBar(dock);
  m_tb1->setObjectName(QStringLiteral("RSSTB1"));
  m_filtersButton =
      toolButton(m_tb1, "rssfilters_button", "Filters", "Show/hide filters", "view-filter", true);
  m_interval = new QComboBox(m_tb1);
  m_interval->setObjectName(QStringLiteral("rssmin_combo"));
  m_interval->setToolTip(QStringLiteral("Timer refreshes list every XX minutes"));
  m_interval->addItems({QStringLiteral("10 min"), QStringLiteral("20 min"),
                        QStringLiteral("30 min"), QStringLiteral("40 min"),
                        QStringLiteral("50 min"), QStringLiteral("60 min"),
                        QStringLiteral("120 min")});
  m_tb1->addWidget(m_interval);
  m_timerButton = toolButton(m_tb1, "rsstimer_button", "Timer", "Enable/disable timer",
                             "appointment-soon", true);
  m_refreshButton =
      toolButton(m_tb1, "rssrefresh_button", "Refresh", "Refresh list", "view-refresh", false);
  m_abortButton =
      toolButton(m_tb1, "rssabort_button", "Abort", "Abort operation", "process-stop", false);
  m_abortButton->setEnabled(false);
  m_tb2 = new QToolBar(dock);
  m_tb2->setObjectName(QStringLiteral("RSSTB2"));
  m_filterToggle =
      toolButton(m_tb2, "rssfiltertoggle_button", "", "include/exclude", "list-add", false, "+");
  // The button is not checkable: its state lives in this property, which the click handler flips
  // and NameFilterTick reads.
  m_filterToggle->setProperty("include", true);
  m_filterEdit = new QLineEdit(m_tb2);
  m_filterEdit->setObjectName(QStringLiteral("rssfilter_edit"));
  m_filterEdit->setToolTip(QStringLiteral("Filter names"));
  m_filterEdit->setFixedWidth(122);
  m_tb2->addWidget(m_filterEdit);
  for (QToolBar *bar : {m_tb1, m_tb2}) {
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    m_dock->addToolBar(Qt::TopToolBarArea, bar);
    bar->installEventFilter(this);
  }
  layout->addWidget(m_dock);

  m_problem = new QLabel(this);
  m_problem->setObjectName(QStringLiteral("rssproblem_label"));
  m_problem->setWordWrap(true);
  m_problem->setVisible(false);
  layout->addWidget(m_problem);

  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setObjectName(QStringLiteral("filters_splitter"));
  m_filtersPanel = new QWidget(m_splitter);
  m_filtersPanel->setObjectName(QStringLiteral("filters_panel"));
  auto *panelLayout = new QVBoxLayout(m_filtersPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto *panelBar = new QToolBar(m_filtersPanel);
  panelBar->setObjectName(QStringLiteral("rssfilters_toolbar"));
  m_firstButton = toolButton(panelBar, "rssfirst_button", "", "Add NZB as first in download queue",
                             "go-top", true, "F");
  m_pausedButton =
      toolButton(panelBar, "rsspaused_button", "", "Add NZB to download queue in paused state",
                 "media-playback-pause", true, "P");
  m_rlsnameButton = toolButton(panelBar, "rssrlsname_button", "",
                               "Use release name as a name in download queue if detected",
                               "insert-text", true, "R");
  auto *spacer = new QWidget(panelBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  panelBar->addWidget(spacer);
  m_helpButton = toolButton(panelBar, "rsshelp_button", "", "", "help-contents", true, "?");
  panelLayout->addWidget(panelBar);
  m_filtersMemo = new QPlainTextEdit(m_filtersPanel);
  m_filtersMemo->setObjectName(QStringLiteral("RSSfilters_memo"));
  m_filtersMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_filtersMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_highlighter = new TSynSampleSyn(m_filtersMemo->document());
  panelLayout->addWidget(m_filtersMemo);
  m_list = new QTreeView(m_splitter);
  m_list->setObjectName(QStringLiteral("VT"));
  m_model = new RssItemModel(m_feed, this);
  m_list->setModel(m_model);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setUniformRowHeights(true);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->header()->setSectionsMovable(true);
  m_splitter->setStretchFactor(1, 1);
  m_filtersPanel->setVisible(false);
  layout->addWidget(m_splitter, 1);

  // clicked is not emitted by setChecked, so code that sets such a button has to call the handler
  // itself, as applySettings does for the filters and rssfilters_buttonClick for the help.
  connect(m_filtersButton, &QToolButton::clicked, this, &TRSSForm::rssfilters_buttonClick);
  connect(m_helpButton, &QToolButton::clicked, this, &TRSSForm::rsshelp_buttonClick);
  // The refresh timer runs just while the button is down. Its minute is the beat of
  // AutoRefreshTick, not the interval chosen in the combo box; that one is handed to the fetcher
  // before the button's state, so the fetcher has the current value when the timer goes on.
  connect(m_timerButton, &QToolButton::clicked, this, [this](bool down) {
    m_fetcher->setIntervalMinutes(RssFeedFetcher::minutesOf(m_interval->currentText()));
    m_fetcher->setTimerDown(down);
    if (down) {
      m_refreshTimer.start();
    } else {
      m_refreshTimer.stop();
    }
    showControls();
  });
  connect(m_interval, &QComboBox::currentIndexChanged, this, [this] {
    m_fetcher->setIntervalMinutes(RssFeedFetcher::minutesOf(m_interval->currentText()));
  });
  connect(m_refreshButton, &QToolButton::clicked, this, [this] {
    QString error;
    if (!m_fetcher->ManualRefresh(&error)) {
      showError(LangText(LangConst::setuprss_errormsg1) + QStringLiteral(" (") + error +
                QLatin1Char(')'));
    }
  });
  connect(m_abortButton, &QToolButton::clicked, m_fetcher.get(), &RssFeedFetcher::Abort);
  // Each change starts the half second anew, so three letters typed in quick succession filter the
  // list once, 500 ms after the last.
  connect(m_filterEdit, &QLineEdit::textChanged, this, [this] { m_nameFilterTimer.start(); });
  m_filterEdit->installEventFilter(this);
  connect(m_filterToggle, &QToolButton::clicked, this, [this] {
    const bool include = !m_filterToggle->property("include").toBool();
    m_filterToggle->setProperty("include", include);
    m_filterToggle->setIcon(
        ThemeIcon(include ? QStringLiteral("list-add") : QStringLiteral("list-remove")));
    if (m_filterToggle->icon().isNull()) {
      m_filterToggle->setText(include ? QStringLiteral("+") : QStringLiteral("-"));
    }
    m_nameFilterTimer.start();
  });
  connect(m_filtersMemo, &QPlainTextEdit::textChanged, this, [this] {
    // Loading fills the memo too, and that must not count as an edit. The memo separates lines by
    // "\n" while the feed keeps "\r\n": "a\nb" is stored as "a\r\nb", and LoadFeedState turns it
    // back.
    if (!m_loading) {
      m_feed.setFilterText(
          m_filtersMemo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    }
  });
  // toggled, unlike clicked, also fires on setChecked. While applySettings sets the first of these
  // buttons, takeSettings would read the other two before their turn and overwrite their stored
  // states; m_loading prevents that.
  for (QToolButton *b : {m_firstButton, m_pausedButton, m_rlsnameButton}) {
    connect(b, &QToolButton::toggled, this, [this] { takeSettings(); });
  }
}

// The actions belong to the menu and to the list at once: the menu shows them, and the list makes
// their shortcuts work while it has the focus. The widget-bound context keeps the same keys in
// several feed tabs from clashing.
void TRSSForm::buildPopup() {
  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("VTpopup"));
  struct Entry {
    const char *name, *text, *keys;
  };
  const Entry adds[] = {
      {"Addtoqueue1", "Add to queue", "Ctrl+D"},
      {"Addtoqueuepaused1", "Add to queue (paused)", "Ctrl+P"},
      {"Addtoqueueasfirst1", "Add to queue as first", "Ctrl+Shift+D"},
      {"Addtoqueueasfirstpaused1", "Add to queue as first (paused)", "Ctrl+Shift+P"}};
  // The tag counts the entries from 0 and is the index into the options of Addtoqueue1Click, so
  // the two orders must match: "Add to queue as first" is the third entry, tag 2, option "f".
  int tag = 0;
  for (const Entry &e : adds) {
    QAction *a = m_popup->addAction(QString::fromLatin1(e.text));
    a->setObjectName(QString::fromLatin1(e.name));
    a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { Addtoqueue1Click(tag); });
    m_addActions << a;
    ++tag;
  }
  m_copyAction = m_popup->addAction(QStringLiteral("Copy name to clipboard"));
  m_copyAction->setObjectName(QStringLiteral("Copynametoclipboard1"));
  m_copyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  m_list->addAction(m_copyAction);
  connect(m_copyAction, &QAction::triggered, this, [this] {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.size() == 1) {
      QApplication::clipboard()->setText(m_feed.rows().at(rows[0].row()).Name);
    }
  });
  m_clearAction = m_popup->addAction(QStringLiteral("Clear"));
  m_clearAction->setObjectName(QStringLiteral("Clear1"));
  m_clearAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Del")));
  m_clearAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  m_list->addAction(m_clearAction);
  connect(m_clearAction, &QAction::triggered, this, &TRSSForm::Clear1Click);
  connect(m_list, &QTreeView::customContextMenuRequested, this, [this](const QPoint &pos) {
    const bool selected = m_list->selectionModel()->hasSelection();
    for (QAction *a : m_addActions) {
      a->setEnabled(selected);
    }
    m_copyAction->setEnabled(selected);
    m_clearAction->setEnabled(!m_feed.rows().isEmpty() && !m_timerButton->isChecked());
    m_popup->popup(m_list->viewport()->mapToGlobal(pos));
  });
}

void TRSSForm::applyLanguage() {
  showControls();
}

// While the Timer button is down, manual refresh and the interval are locked whatever the fetcher
// allows; Abort follows the fetcher alone.
void TRSSForm::showControls() {
  m_refreshButton->setText(m_fetcher->refreshCaption());
  m_refreshButton->setEnabled(m_fetcher->refreshEnabled() && !m_timerButton->isChecked());
  m_interval->setEnabled(!m_timerButton->isChecked());
  m_abortButton->setEnabled(m_fetcher->abortEnabled());
}

void TRSSForm::LoadFeedState() {
  // A SqliteError from here goes up to RssPages::openOne. The call stands before m_loading is set,
  // so such a failure cannot leave the flag on.
  m_feed.LoadFeedState();
  m_loading = true;
  applySettings();
  m_filtersMemo->setPlainText(
      QString(m_feed.filterText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_loading = false;
  m_model->reload();
  emit captionChanged(m_feed.FeedName);
}

void TRSSForm::applySettings() {
  const RssFeedSettings &s = m_feed.Settings;
  // With seven entries the index is held between 0 and 6: a stored 9 selects "120 min", a stored
  // -1 "10 min".
  m_interval->setCurrentIndex(qBound(0, s.TimerInterval, m_interval->count() - 1));
  // setCurrentIndex emits nothing when the index stays the same, so the fetcher is told the
  // interval here in any case.
  m_fetcher->setIntervalMinutes(RssFeedFetcher::minutesOf(m_interval->currentText()));
  m_filtersButton->setChecked(s.FiltersVisible);
  // At a width of 1000 and a stored 250 the list is given 750. The 200 keeps its share positive
  // while the form is still narrower than the stored panel width.
  m_splitter->setSizes({s.FiltersWidth, qMax(200, width() - s.FiltersWidth)});
  rssfilters_buttonClick();
  m_firstButton->setChecked(s.StateFirst);
  m_pausedButton->setChecked(s.StatePaused);
  m_rlsnameButton->setChecked(s.StateRlsName);
  QHeaderView *header = m_list->header();
  for (int c = 0; c < 3; ++c) {
    // A hidden section reports size 0, and takeSettings stores that; the floor of 20 pixels leaves
    // the column wide enough to grab once it is shown again.
    header->resizeSection(c, qMax(20, s.ColWidth[c]));
    header->setSectionHidden(c, !s.ColVisible[c]);
  }
  ApplyColumnPositions(header, {s.ColIndex[0], s.ColIndex[1], s.ColIndex[2]});
  PlaceToolbars();
}

void TRSSForm::PlaceToolbars() {
  const RssFeedSettings &s = m_feed.Settings;
  // Placing the bars moves them too; the flag keeps eventFilter from storing these positions over
  // the loaded ones.
  m_placingToolbars = true;
  PlaceDockedToolbars({m_tb1, m_tb2}, {s.Tb1Top, s.Tb2Top}, {s.Tb1Left, s.Tb2Left});
  m_placingToolbars = false;
}

void TRSSForm::takeSettings() {
  if (m_loading) {
    return;
  }
  RssFeedSettings &s = m_feed.Settings;
  s.TimerInterval = m_interval->currentIndex();
  s.FiltersVisible = m_filtersButton->isChecked();
  // A hidden panel has size 0 in the splitter, so the last width seen is kept instead.
  if (m_filtersPanel->isVisible()) {
    s.FiltersWidth = m_splitter->sizes().value(0, s.FiltersWidth);
  }
  s.StateFirst = m_firstButton->isChecked();
  s.StatePaused = m_pausedButton->isChecked();
  s.StateRlsName = m_rlsnameButton->isChecked();
  s.Tb2FilterWidth = m_filterEdit->width();
  const QHeaderView *header = m_list->header();
  for (int c = 0; c < 3; ++c) {
    s.ColVisible[c] = !header->isSectionHidden(c);
    s.ColWidth[c] = header->sectionSize(c);
    s.ColIndex[c] = header->visualIndex(c);
  }
}

bool TRSSForm::SaveFeedState() {
  // Some changes, such as a resized or moved column, have no handler of their own here; without
  // this call they would be missing from what is saved.
  takeSettings();
  QString error;
  if (m_feed.SaveFeedState(&error)) {
    return true;
  }
  showError(LangText(LangConst::setuprss_errormsg1) + QLatin1Char('\n') + error);
  return false;
}

// Changes the feed in memory and renames the tab. Nothing is written to the database, from which
// RssPages::ReloadRSSForm has just read these values.
void TRSSForm::setFeed(const QString &name, const QStringList &urls) {
  m_feed.FeedName = name;
  m_feed.Urls = urls;
  emit captionChanged(name);
}

void TRSSForm::closeTab() {
  // The timers and the fetcher are stopped before the save, so that no tick sets off new work on
  // the feed while it is written or while the error box of a failed save is open.
  m_pumpTimer.stop();
  m_refreshTimer.stop();
  m_recycleTimer.stop();
  m_fetcher->Stop();
  if (SaveOnClose) {
    SaveFeedState();
  }
}

void TRSSForm::pressTimer() {
  if (!m_timerButton->isChecked()) {
    // click() and not setChecked(), because the work hangs on the clicked signal. The check before
    // it keeps a button that is already down from being released.
    m_timerButton->click();
  }
}

void TRSSForm::rowsChanged() {
  m_model->reload();
  // The reset makes the tree view forget its hidden rows, so a name filter in force is applied
  // again; without filter words there is nothing to hide.
  if (!m_nameFilterWords.isEmpty()) {
    NameFilterTick();
  }
}

void TRSSForm::RecycleTick() {
  takeSettings();
  m_feed.RecycleTick(m_clock.now());
  rowsChanged();
}

void TRSSForm::Addtoqueue1Click(int tag) {
  static const char *const options[] = {"", "p", "f", "fp"};
  const QList<int> rows = selectedRows(m_list);
  const TNamingSettings naming = namingSettingsFrom(Options);
  for (const int row : rows) {
    // A copy: the name dialog runs the event loop, and the feed's timers may
    // insert and remove rows meanwhile.
    const TRSSItemData item = m_feed.rows().at(row);
    if (item.Link.isEmpty()) {
      m_problem->setText(LangText(LangConst::rss_no_nzb_link).arg(SafeFileName(item.Name)));
      m_problem->setVisible(true);
      continue;
    }
    TSelectNameRecord record;
    // The dialog opens for a single row, when the option asks for it and a dialog is set.
    // Otherwise AutoSelectName fills the record; with several rows it gets each item's name as it
    // stands, without Newzbinunderscore.
    if (rows.size() == 1 && Options.PromptForName && m_nameDialog) {
      ExecuteSelectName(Newzbinunderscore(item.Name, TImportSettings::fromOptions(Options)), record,
                        naming, *m_nameDialog);
      if (!record.Accepted) {
        return; // cancelled: the row stays as it was
      }
    } else {
      AutoSelectName(rows.size() == 1
                         ? Newzbinunderscore(item.Name, TImportSettings::fromOptions(Options))
                         : item.Name,
                     record, naming);
    }
    TRSSRecord r;
    r.Kind = TRSSRecord::NzbFetch;
    r.DueTime = m_clock.now();
    r.Url = item.Link;
    r.Cookie = m_fetcher->cookieFor(item.Link, item.Cookie);
    r.Name = SafeFileName(record.Name);
    r.DownloadDir = record.DownloadDir;
    r.UnrarDir = record.UnrarDir;
    // Tags 0 to 3 give "", "p", "f" and "fp"; the bound keeps other values inside the array.
    r.QueueOptions = QString::fromLatin1(options[qBound(0, tag, 3)]);
    r.Unpack = record.Unrar() ? QStringLiteral("1") : QStringLiteral("0");
    m_fetcher->queueFetch(r);
    // The row number may be out of date by now, so the item is looked up again. If it has left the
    // list, the fetch stays queued and no row is marked.
    if (const qsizetype now = m_feed.indexOf(item); now >= 0) {
      m_feed.markHandQueued(now);
    }
  }
  m_model->reload();
}

void TRSSForm::Clear1Click() {
  try {
    m_feed.clearItems();
  } catch (const SqliteError &) {
    showError(LangText(LangConst::setuprss_errormsg1));
  }
  m_model->reload();
}

void TRSSForm::NameFilterTick() {
  // rowsChanged calls this directly as well; stopping the timer then drops a pending run that
  // would repeat the same work.
  m_nameFilterTimer.stop();
  m_nameFilterWords = m_filterEdit->text().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const bool include = m_filterToggle->property("include").toBool();
  for (int row = 0; row < m_feed.rows().size(); ++row) {
    // Without words each row is shown, whether the toggle stands on include or exclude. Rows are
    // hidden in the view alone: the feed keeps them, and row numbers mean the same in both.
    const bool visible = m_nameFilterWords.isEmpty() ||
                         MatchSubjectFilter(m_nameFilterWords, m_feed.rows().at(row).Name, include,
                                            Options.CaseInsensitiveSubjectfilters);
    m_list->setRowHidden(row, QModelIndex(), !visible);
  }
}

void TRSSForm::rssfilters_buttonClick() {
  if (m_filtersButton->isChecked()) {
    m_filtersPanel->setVisible(true);
    // On a form that is not visible yet, as when a new tab is loaded, the cursor and the focus are
    // left alone.
    if (isVisible()) {
      m_filtersMemo->moveCursor(QTextCursor::End);
      m_filtersMemo->setFocus();
    }
  } else {
    if (m_helpButton->isChecked()) {
      m_helpButton->setChecked(false);
      rsshelp_buttonClick();
    }
    m_filtersPanel->setVisible(false);
  }
  takeSettings();
}

void TRSSForm::rsshelp_buttonClick() {
  if (m_helpButton->isChecked()) {
    // The tooltip is rich text, so a "<" in the help would be read as markup unless escaped; the
    // pre element keeps the line breaks and columns.
    const QString text =
        QStringLiteral("<b>") + LangText(LangConst::rssform_filterhelp_title).toHtmlEscaped() +
        QStringLiteral("</b><pre>") + LangText(LangConst::rssform_filterhelp_text).toHtmlEscaped() +
        QStringLiteral("</pre>");
    QToolTip::showText(m_helpButton->mapToGlobal(QPoint(0, m_helpButton->height())), text,
                       m_helpButton, {}, HelpShowMs);
  } else {
    QToolTip::hideText();
  }
}

bool TRSSForm::eventFilter(QObject *watched, QEvent *event) {
  // Where the dock laid a toolbar out (after a move by the user as well) is
  // what the feed keeps; a dock never shown has laid out nothing.
  if ((watched == m_tb1 || watched == m_tb2) && event->type() == QEvent::Move &&
      !m_placingToolbars && m_dock->isVisible()) {
    RssFeedSettings &s = m_feed.Settings;
    const auto *bar = static_cast<QToolBar *>(watched);
    (bar == m_tb1 ? s.Tb1Left : s.Tb2Left) = bar->x();
    (bar == m_tb1 ? s.Tb1Top : s.Tb2Top) = bar->y();
  }
  if (watched == m_filterEdit && event->type() == QEvent::MouseButtonDblClick) {
    // Clearing a filled box emits textChanged, so the rows come back through the name filter timer
    // half a second later.
    m_filterEdit->clear();
  }
  return QWidget::eventFilter(watched, event);
}

void TRSSForm::showError(const QString &text) {
  ShowErrorBox(this, text, QApplication::applicationDisplayName());
}
