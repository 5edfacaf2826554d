/*
 * Builds the statistics window and keeps its tabs filled from the databases whose paths the
 * recorder gives. Choosing a date or month fires a handler that prepares empty values, reads the
 * database through guarded, rebuilds the chart from nothing and then calls flushFailures. Errors
 * collect in m_failures on the way, and none is shown until the constructor has set m_opened. A
 * minute timer rolls up the speed history when the hour changes, and two short timers drive the
 * reading under the mouse. The layout is restored in the constructor and saved in the destructor.
 */
#include "stats/ui/TStatsForm.h"

#include "foundation/FileOps.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/ui/LanguageHook.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/MainWindowSettings.h"
#include "stats/LocalClockDates.h"
#include "stats/MiscStatsReport.h"
#include "stats/SqliteDatabase.h"
#include "stats/StatsFormats.h"
#include "stats/StatsRecorder.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

using namespace localclock;

namespace {

const QColor BorderColour(0x00, 0x40, 0x00);
const QColor GridColour(0x99, 0x99, 0x99);

// The coordinates run from 0 to 1 within the painted shape, not in pixels, so the same gradient
// spans a low bar and a high one alike.
QLinearGradient verticalGradient(const QColor &top, const QColor &bottom) {
  QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  return gradient;
}

QToolButton *toolButton(const QString &name, const QString &text, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QToolButton *arrowButton(const QString &name, Qt::ArrowType arrow, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  return button;
}

QWidget *page(QTabWidget *pages, const QString &name, const QString &caption) {
  auto *widget = new QWidget(pages);
  widget->setObjectName(name);
  pages->addTab(widget, caption);
  return widget;
}

QDateEdit *dateEdit(const QString &name, QWidget *parent) {
  auto *edit = new QDateEdit(parent);
  edit->setObjectName(name);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  return edit;
}

// Removing the series also deletes them, but removeAxis hands the axis back to the caller, so each
// one is deleted here. Without that, every change of date would leave two more axes behind.
void clearChart(QChart *chart) {
  chart->removeAllSeries();
  for (QAbstractAxis *axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
}

} // namespace

TStatsForm::TStatsForm(Context context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(std::move(context)),
      m_speedHistory(m_context.Recorder->path(StatsRecorder::SpeedHistoryFile)),
      m_pager(DownloadHistory(m_context.Recorder->path(StatsRecorder::DownloadHistoryFile))) {
  setObjectName(QStringLiteral("StatsForm"));
  setProperty("languageSection", QStringLiteral("TStatsForm"));
  // Closing deletes the window, and the destructor is where the layout gets saved.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Statistics & History"));
  resize(800, 600);

  auto *layout = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("mainpagecontrol"));
  layout->addWidget(m_pages);
  buildHistoryPage();
  buildMonthlyPage();
  buildDailyPage();
  buildSpeedPage();
  buildMiscPage();

  m_minTimer = new QTimer(this);
  m_minTimer->setObjectName(QStringLiteral("min_timer"));
  // The tick comes every minute but only compares hours, so a new hour is noticed within about a
  // minute of its start.
  m_minTimer->setInterval(60000);
  m_minTimer->setTimerType(Qt::PreciseTimer);
  connect(m_minTimer, &QTimer::timeout, this, &TStatsForm::min_timerTimer);
  m_speedTimer = new QTimer(this);
  m_speedTimer->setObjectName(QStringLiteral("speed_timer"));
  m_speedTimer->setInterval(20);
  // Each mouse move starts this timer again, so the title is worked out once the pointer has
  // rested for 20 ms and not for every move of a fast sweep.
  m_speedTimer->setSingleShot(true);
  connect(m_speedTimer, &QTimer::timeout, this, &TStatsForm::speed_timerTimer);
  m_speedActiveTimer = new QTimer(this);
  m_speedActiveTimer->setObjectName(QStringLiteral("speedchart_active_timer"));
  // Runs only after the mouse has moved over the speed chart. It looks twice a second whether the
  // pointer is still there and stops itself when it is not.
  m_speedActiveTimer->setInterval(500);
  connect(m_speedActiveTimer, &QTimer::timeout, this, &TStatsForm::speedchart_active_timerTimer);

  // Translated at once and on every language change; the texts built in
  // code follow.
  new LanguageHook(this, [this] { retranslate(); });
  // Has to come after the pages are built, since it sets the width of the search panel and the
  // columns of the history tree.
  RestoreLayout();

  // The retention is read before RollUp, which passes it on to the speed history.
  guarded(LangConst::stats_errormsg1, [this] { m_retention = m_speedHistory.LoadRetention(); });
  RollUp();
  // Taken right after the first roll-up, so the timer starts the next one only in a new hour:
  // opened at 14:20, the window rolls up again at the first tick from 15:00 on.
  m_currentHour = hourOf(now());
  m_minTimer->start();
  LoadMonthList();
  guarded(LangConst::main_errormsg9, [this] { m_pager.LoadHistoryPaging(); });
  misc_refresh_buttonClick();

  // Both day charts and the month open on today.
  const QDate today = dateOf(now());
  for (QDateEdit *edit : {m_dailyDate, m_dailytrDate}) {
    // With the signal blocked, setting the date does not draw the chart. The two handlers are
    // called by hand below, so each chart is drawn exactly once.
    const QSignalBlocker blocker(edit);
    edit->setDate(today);
  }
  daily_dateeditChange();
  dailytr_dateeditChange();
  // LoadMonthList leaves no month selected, and in that state this step picks entry 0, the current
  // month. The change of index then draws the chart.
  monthlytr_right_buttonClick();
  dh_browse_buttonClick();
  // From here on failures are shown as they happen. Those gathered by the steps above come out in
  // the flush that follows, after the window's contents are filled.
  m_opened = true;
  flushFailures();
}

// The layout is read from the child widgets, which still exist here: they are destroyed later, by
// the base class.
TStatsForm::~TStatsForm() {
  SaveLayout();
}

qint64 TStatsForm::now() const {
  return m_context.Recorder->nowSeconds();
}

QString TStatsForm::miscPath(const QString &file) const {
  return m_context.Recorder->path(file);
}

// --- Building ---------------------------------------------------------------

QWidget *TStatsForm::arrowBar(const QString &prefix, QWidget *middle, QToolButton **left,
                              QToolButton **right) {
  // The bar starts as a sibling of the middle widget, and adding that widget to the row makes it a
  // child of the bar. The two buttons go back through the pointers, so each page connects its own
  // handlers to them.
  auto *bar = new QWidget(middle->parentWidget());
  bar->setObjectName(prefix + QStringLiteral("_toolbar"));
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  *left = arrowButton(prefix + QStringLiteral("_left_button"), Qt::LeftArrow, bar);
  *right = arrowButton(prefix + QStringLiteral("_right_button"), Qt::RightArrow, bar);
  row->addWidget(*left);
  row->addWidget(middle);
  row->addWidget(*right);
  row->addStretch(1);
  return bar;
}

// The view takes ownership of the chart, so the chart lives as long as its page. Later redraws
// change only the series and axes inside it.
QChartView *TStatsForm::makeChartView(const QString &name, QWidget *page) {
  auto *chart = new QChart();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto *view = new QChartView(chart, page);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

void TStatsForm::buildHistoryPage() {
  QWidget *tab =
      page(m_pages, QStringLiteral("downloadhistory_tab"), QStringLiteral("Download history"));
  auto *column = new QVBoxLayout(tab);
  auto *bar = new QWidget(tab);
  bar->setObjectName(QStringLiteral("dh_toolbar"));
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  m_browseButton = toolButton(QStringLiteral("dh_browse_button"), QStringLiteral("Browse"), bar);
  m_searchPanel = new QWidget(bar);
  m_searchPanel->setObjectName(QStringLiteral("dh_search_panel"));
  auto *searchRow = new QHBoxLayout(m_searchPanel);
  searchRow->setContentsMargins(0, 0, 0, 0);
  m_searchEdit = new QLineEdit(m_searchPanel);
  m_searchEdit->setObjectName(QStringLiteral("dh_search_edit"));
  searchRow->addWidget(m_searchEdit);
  m_searchPanel->setFixedWidth(150);
  m_searchButton = toolButton(QStringLiteral("dh_search_button"), QStringLiteral("Search"), bar);
  m_dhLeft = arrowButton(QStringLiteral("dh_left_button"), Qt::LeftArrow, bar);
  m_dhStatus = new QLabel(bar);
  m_dhStatus->setObjectName(QStringLiteral("dh_status_label"));
  m_dhStatus->setMinimumWidth(90);
  m_dhStatus->setAlignment(Qt::AlignCenter);
  m_dhRight = arrowButton(QStringLiteral("dh_right_button"), Qt::RightArrow, bar);
  auto *functions =
      toolButton(QStringLiteral("dh_functions_button"), QStringLiteral("Functions"), bar);
  functions->setPopupMode(QToolButton::InstantPopup);
  auto *menu = new QMenu(functions);
  menu->setObjectName(QStringLiteral("dh_functions_popup"));
  QAction *compact = menu->addAction(QStringLiteral("Compact database"));
  compact->setObjectName(QStringLiteral("dh_functions_Compactdatabase_menuitem"));
  QAction *clear = menu->addAction(QStringLiteral("Clear download history"));
  clear->setObjectName(QStringLiteral("dh_functions_Cleardownloadhistory_menuitem"));
  functions->setMenu(menu);
  for (QWidget *w : std::initializer_list<QWidget *>{m_browseButton, m_searchPanel, m_searchButton,
                                                     m_dhLeft, m_dhStatus, m_dhRight, functions}) {
    row->addWidget(w);
  }
  row->addStretch(1);
  column->addWidget(bar);

  m_dhtree = new QTreeWidget(tab);
  m_dhtree->setObjectName(QStringLiteral("dhtree"));
  m_dhtree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date")});
  m_dhtree->setRootIsDecorated(false);
  m_dhtree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_dhtree->header()->setSectionsMovable(true);
  m_dhtree->header()->setStretchLastSection(false); // the widths are kept as set
  m_dhtree->setColumnWidth(0, 400);
  m_dhtree->setColumnWidth(1, 150);
  // With this policy the tree builds its context menu from its own actions, which is why the copy
  // action is added to the tree itself.
  m_dhtree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto *copy = new QAction(QStringLiteral("Copy name(s) to clipboard"), m_dhtree);
  copy->setObjectName(QStringLiteral("copy_menuitem"));
  m_dhtree->addAction(copy);
  column->addWidget(m_dhtree);

  connect(m_browseButton, &QToolButton::clicked, this, &TStatsForm::dh_browse_buttonClick);
  connect(m_searchButton, &QToolButton::clicked, this, &TStatsForm::dh_search_buttonClick);
  connect(m_dhLeft, &QToolButton::clicked, this, &TStatsForm::dh_left_buttonClick);
  connect(m_dhRight, &QToolButton::clicked, this, &TStatsForm::dh_right_buttonClick);
  connect(copy, &QAction::triggered, this, &TStatsForm::copy_menuitemClick);
  connect(compact, &QAction::triggered, this,
          &TStatsForm::dh_functions_Compactdatabase_menuitemClick);
  connect(clear, &QAction::triggered, this,
          &TStatsForm::dh_functions_Cleardownloadhistory_menuitemClick);
  // Enter and double click in the search field are handled in eventFilter.
  m_searchEdit->installEventFilter(this);
}

void TStatsForm::buildMonthlyPage() {
  QWidget *tab = page(m_pages, QStringLiteral("monthly_tab"), QStringLiteral("Monthly transfer"));
  auto *column = new QVBoxLayout(tab);
  m_months = new QComboBox(tab);
  m_months->setObjectName(QStringLiteral("monthlytr_combobox"));
  m_months->setMinimumWidth(160);
  QToolButton *left = nullptr;
  QToolButton *right = nullptr;
  column->addWidget(arrowBar(QStringLiteral("monthlytr"), m_months, &left, &right));
  m_monthlytrChart = makeChartView(QStringLiteral("monthlytr_chart"), tab);
  // A resize of the view reaches eventFilter, which chooses anew how many bar labels fit.
  m_monthlytrChart->installEventFilter(this);
  column->addWidget(m_monthlytrChart, 1);
  connect(left, &QToolButton::clicked, this, &TStatsForm::monthlytr_left_buttonClick);
  connect(right, &QToolButton::clicked, this, &TStatsForm::monthlytr_right_buttonClick);
  // The chart follows the index of the list, so the arrow buttons only move the index. Choosing
  // the month already selected changes nothing and draws nothing.
  connect(m_months, &QComboBox::currentIndexChanged, this, &TStatsForm::monthlytr_comboboxChange);
}

void TStatsForm::buildDailyPage() {
  QWidget *tab = page(m_pages, QStringLiteral("Daily_tab"), QStringLiteral("Daily transfer"));
  auto *column = new QVBoxLayout(tab);
  m_dailytrDate = dateEdit(QStringLiteral("dailytr_dateedit"), tab);
  QToolButton *left = nullptr;
  QToolButton *right = nullptr;
  column->addWidget(arrowBar(QStringLiteral("dailytr"), m_dailytrDate, &left, &right));
  m_dailytrChart = makeChartView(QStringLiteral("dailytr_chart"), tab);
  m_dailytrChart->installEventFilter(this);
  column->addWidget(m_dailytrChart, 1);
  connect(left, &QToolButton::clicked, this, &TStatsForm::dailytr_left_buttonClick);
  connect(right, &QToolButton::clicked, this, &TStatsForm::dailytr_right_buttonClick);
  connect(m_dailytrDate, &QDateEdit::dateChanged, this, &TStatsForm::dailytr_dateeditChange);
}

void TStatsForm::buildSpeedPage() {
  QWidget *tab =
      page(m_pages, QStringLiteral("speedgraph_tab"), QStringLiteral("Daily speedgraph"));
  auto *column = new QVBoxLayout(tab);
  m_dailyDate = dateEdit(QStringLiteral("daily_dateedit"), tab);
  QToolButton *left = nullptr;
  QToolButton *right = nullptr;
  column->addWidget(arrowBar(QStringLiteral("daily"), m_dailyDate, &left, &right));
  m_speedChart = makeChartView(QStringLiteral("speed_chart"), tab);
  // Tracking makes moves arrive with no button held. A scroll area receives its mouse events on
  // the viewport, so tracking and the event filter are set there too.
  m_speedChart->setMouseTracking(true);
  m_speedChart->viewport()->setMouseTracking(true);
  m_speedChart->viewport()->installEventFilter(this);
  column->addWidget(m_speedChart, 1);
  connect(left, &QToolButton::clicked, this, &TStatsForm::daily_left_buttonClick);
  connect(right, &QToolButton::clicked, this, &TStatsForm::daily_right_buttonClick);
  connect(m_dailyDate, &QDateEdit::dateChanged, this, &TStatsForm::daily_dateeditChange);
}

void TStatsForm::buildMiscPage() {
  QWidget *tab = page(m_pages, QStringLiteral("miscstat_tab"), QStringLiteral("Misc. stats"));
  auto *column = new QVBoxLayout(tab);
  auto *refresh = toolButton(QStringLiteral("misc_refresh_button"), QStringLiteral("Refresh"), tab);
  column->addWidget(refresh, 0, Qt::AlignLeft);
  m_miscMemo = new QPlainTextEdit(tab);
  m_miscMemo->setObjectName(QStringLiteral("misc_memo"));
  m_miscMemo->setReadOnly(true);
  column->addWidget(m_miscMemo, 1);
  connect(refresh, &QToolButton::clicked, this, &TStatsForm::misc_refresh_buttonClick);
}

// --- Layout file --------------------------------------------------------------

void TStatsForm::RestoreLayout() {
  // Without a file, or with one that can't be read, the sizes set while building stay in force.
  const QString path = miscPath(LayoutFile);
  if (!QFileInfo::exists(path)) {
    return;
  }
  IniFile ini;
  QString error;
  if (!ini.load(path, &error)) {
    transmitmsg(false, QStringLiteral("Statistics window layout not read: ") + error, 2);
    return;
  }
  const QString form = QStringLiteral("Form");
  const QString tree = QStringLiteral("DH tree");
  // Sizes from the file are kept within what a screen can hold.
  const auto bounded = [](int value, int low, int high) { return qBound(low, value, high); };
  // Left and Top may be negative, as on a screen to the left of the main one. A stored Width of 50
  // becomes 200 and one of 50000 becomes 10000, so a damaged file still gives a window that can be
  // used.
  setGeometry(bounded(ini.readInteger(form, QStringLiteral("Left"), 0), -10000, 10000),
              bounded(ini.readInteger(form, QStringLiteral("Top"), 0), -10000, 10000),
              bounded(ini.readInteger(form, QStringLiteral("Width"), 800), 200, 10000),
              bounded(ini.readInteger(form, QStringLiteral("Height"), 600), 150, 10000));
  // Only remembered here and applied in showRestored. The geometry set above remains the size the
  // window returns to when it is no longer maximised.
  m_maximised = ini.readInteger(form, QStringLiteral("State"), 0) == 2;
  m_searchPanel->setFixedWidth(
      bounded(ini.readInteger(form, QStringLiteral("SearchWidth"), 150), 20, 2000));
  m_dhtree->setColumnWidth(
      0, bounded(ini.readInteger(tree, QStringLiteral("Column0Width"), 400), 10, 5000));
  m_dhtree->setColumnWidth(
      1, bounded(ini.readInteger(tree, QStringLiteral("Column1Width"), 150), 10, 5000));
  // The positions are given in the order of the logical columns. The defaults 0 and 1 stand for
  // Name first and Date second.
  ApplyColumnPositions(m_dhtree->header(),
                       {ini.readInteger(tree, QStringLiteral("Column0Position"), 0),
                        ini.readInteger(tree, QStringLiteral("Column1Position"), 1)});
}

void TStatsForm::SaveLayout() const {
  IniFile ini;
  const QString path = miscPath(LayoutFile);
  // Reading the file first carries over entries that are not written below. The result is not
  // checked, as there may be no file yet.
  ini.load(path);
  // While maximised, geometry() covers the whole screen. Storing that would lose the size the
  // window should go back to.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  const QString form = QStringLiteral("Form");
  const QString tree = QStringLiteral("DH tree");
  ini.writeInteger(form, QStringLiteral("Left"), normal.left());
  ini.writeInteger(form, QStringLiteral("Top"), normal.top());
  ini.writeInteger(form, QStringLiteral("Height"), normal.height());
  ini.writeInteger(form, QStringLiteral("Width"), normal.width());
  // 2 is the value RestoreLayout takes for maximised.
  ini.writeInteger(form, QStringLiteral("State"), isMaximized() ? 2 : 0);
  ini.writeInteger(form, QStringLiteral("SearchWidth"), m_searchPanel->width());
  ini.writeInteger(tree, QStringLiteral("Column0Width"), m_dhtree->columnWidth(0));
  ini.writeInteger(tree, QStringLiteral("Column1Width"), m_dhtree->columnWidth(1));
  // visualIndex tells where a logical column stands on the screen: with Date dragged in front of
  // Name, column 0 is stored as 1 and column 1 as 0.
  ini.writeInteger(tree, QStringLiteral("Column0Position"), m_dhtree->header()->visualIndex(0));
  ini.writeInteger(tree, QStringLiteral("Column1Position"), m_dhtree->header()->visualIndex(1));
  QString error;
  // A failed save is logged and nothing more, as the window is already being destroyed.
  if (!ini.save(path, &error)) {
    transmitmsg(false, QStringLiteral("Statistics window layout not saved: ") + error, 2);
  }
}

// Kept apart from the constructor, so the window appears only once it is filled, and directly in
// the state it was left in.
void TStatsForm::showRestored() {
  if (m_maximised) {
    showMaximized();
  } else {
    show();
  }
  raise();
  activateWindow();
}

// --- Failures -----------------------------------------------------------------

bool TStatsForm::guarded(LangConst boxText, const std::function<void()> &step) {
  m_context.Recorder->waitForWrites(); // the rows recorded last are shown too
  // When the step throws, its assignment never happens and the variable keeps what the caller put
  // there before. That is why callers first fill in zeros or today's date. Only SqliteError is
  // caught, and the failure is merely noted: a caller that wants it shown must call flushFailures
  // afterwards.
  try {
    step();
    return true;
  } catch (const SqliteError &e) {
    fail(boxText, QString::fromStdString(e.what()));
    return false;
  }
}

void TStatsForm::fail(LangConst boxText, const QString &detail) {
  // The log takes the message's first line (in English, as every log line)
  // and SQLite's reason; the box the window's language.
  const QString first = LangEnglish(boxText).section(QLatin1Char('\n'), 0, 0).trimmed();
  transmitmsg(false, first + QStringLiteral(" ") + detail, 2);
  // Each failure gets its own log line, but a text already waiting is not added again: three
  // failed roll-up steps give three log lines and one box.
  if (!m_failures.contains(LangText(boxText))) {
    m_failures << LangText(boxText);
  }
}

void TStatsForm::flushFailures() {
  if (!m_opened) {
    return; // the opening steps show theirs once, at the end
  }
  // The list is emptied before the first box opens. Should events run while a box is up, a flush
  // started by them finds only newer failures and repeats none of these.
  const QStringList failures = std::exchange(m_failures, {});
  for (const QString &text : failures) {
    // Without an error box the texts are dropped, though the log already has each failure.
    if (m_context.ErrorBox) {
      m_context.ErrorBox(text);
    }
  }
}

// --- Roll-up ------------------------------------------------------------------

void TStatsForm::RollUp() {
  // The roll-up works on the rows in the file, so those still queued on the writer thread have to
  // arrive first.
  m_context.Recorder->waitForWrites();
  // The roll-up returns its failures as a list, so they are passed to fail one by one here and not
  // caught by guarded.
  const QStringList failures = m_speedHistory.RollUpSpeedHistory(now(), m_retention);
  for (const QString &failure : failures) {
    fail(LangConst::stats_errormsg1, failure);
  }
}

void TStatsForm::min_timerTimer() {
  const int hour = hourOf(now());
  if (hour == m_currentHour) {
    return;
  }
  m_currentHour = hour;
  // Read again each time, so a retention changed in the database takes effect while the window is
  // open. If the reading fails, the earlier value stays and the roll-up goes on with it.
  guarded(LangConst::stats_errormsg1, [this] { m_retention = m_speedHistory.LoadRetention(); });
  RollUp();
  flushFailures();
}

// --- Charts -------------------------------------------------------------------

QChartView *TStatsForm::chartView(const QString &objectName) const {
  // Gives null for a name no chart view has, which bars checks for.
  return findChild<QChartView *>(objectName);
}

// Takes a minute of the day and names the full hour it falls in: 250 / 60 is 4, which gives 04:00.
// 1440 is allowed as the end of the day and wraps round to 00:00, while -1 or 1441 gives Err.
QString TStatsForm::GetXAxisValueSpeedgraph(int v) {
  const QTime time = QTime(0, 0).addSecs(qint64(v / 60) * 3600);
  return v >= 0 && v <= 1440 && time.isValid() ? time.toString(QStringLiteral("HH:mm"))
                                               : QStringLiteral("Err");
}

// Hour 5 gives 05h. 24 is already outside, as the hours count from 0.
QString TStatsForm::GetXAxisValueDailytr(int h) {
  return h >= 0 && h < 24 ? QStringLiteral("%1h").arg(h, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("Err");
}

// The index counts from 0 and the days from 1, so 0 gives 01, 30 gives 31, and 31 gives Err.
QString TStatsForm::GetXAxisValueMonthlytr(int d) {
  return d >= 0 && d < 31 ? QStringLiteral("%1").arg(d + 1, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("Err");
}

void TStatsForm::stepDate(QDateEdit *edit, int days) {
  // An edit always holds a valid date; a date outside its range means today.
  const QDate date = edit->date();
  // The dateChanged signal of both edits is connected to their chart handlers, so the new date
  // draws its chart without a further call.
  edit->setDate(date.isValid() ? date.addDays(days) : dateOf(now()));
}

void TStatsForm::daily_dateeditChange() {
  const qint64 dayStart = fromDate(m_dailyDate->date());
  // One value for each minute, zero to begin with: if the reading fails, the chart shows a flat
  // line and not the day before under the new date. The hover title reads the same list.
  m_speedPoints = QVector<qint64>(SpeedHistory::MinutesPerDay, 0);
  guarded(LangConst::stats_errormsg1,
          [&] { m_speedPoints = m_speedHistory.speedPoints(dayStart); });

  QChart *chart = m_speedChart->chart();
  clearChart(chart);
  auto *line = new QLineSeries();
  qint64 top = 0;
  for (int i = 0; i < m_speedPoints.size(); ++i) {
    // The position in the list is the minute of the day, so the x axis counts minutes from 0 to
    // 1439.
    line->append(i, double(m_speedPoints[i]));
    top = qMax(top, m_speedPoints[i]);
  }
  auto *area = new QAreaSeries(line);
  // The chart frees the area in clearChart, and the line, being its child, goes with it. Without a
  // parent the line would stay behind at every redraw.
  area->setParent(chart);
  line->setParent(area);
  area->setName(QStringLiteral("KB/s"));
  area->setPen(QPen(BorderColour, 1));
  area->setBrush(verticalGradient(QColor(0xCD, 0xF3, 0xAB), QColor(0xE7, 0xFB, 0xD2)));
  chart->addSeries(area);
  chart->legend()->hide();

  auto *x = new QCategoryAxis();
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // Places six labels, at 0, 240 and so on up to 1200, which read 00:00, 04:00 and up to 20:00.
  for (int v = 0; v < 1440; v += 240) {
    x->append(GetXAxisValueSpeedgraph(v), v);
  }
  x->setRange(0, 1439);
  x->setMinorTickCount(3); // a dotted line every hour between the 4-hour lines
  x->setGridLineColor(GridColour);
  x->setMinorGridLineVisible(true);
  x->setMinorGridLinePen(QPen(Qt::gray, 1, Qt::DotLine));
  auto *y = new QValueAxis();
  // The scale reaches at least 100 KB/s, so a quiet day doesn't look like a busy one. Above that a
  // tenth is left free: a top of 2000 gives 2200, which applyNiceNumbers then rounds to even
  // steps.
  y->setRange(0, top < 100 ? 100 : double(top) * 1.1);
  y->applyNiceNumbers();
  y->setLabelFormat(QStringLiteral("%g KB/s "));
  y->setGridLineColor(GridColour);
  y->setMinorTickCount(top >= 1000 ? 4 : 1);
  y->setMinorGridLinePen(QPen(Qt::gray, 1, Qt::DotLine));
  // An axis has to belong to the chart before a series can be attached to it, so the order of
  // these four calls matters.
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  area->attachAxis(x);
  area->attachAxis(y);
  // A title left from hovering would show a speed of the day drawn before.
  chart->setTitle(QString());
  flushFailures();
}

void TStatsForm::showBars(QChartView *view, const SpeedHistory::Transfer &transfer,
                          const QStringList &labels) {
  QChart *chart = view->chart();
  clearChart(chart);
  // The name of the set is what the legend displays, so the total of the day or month stands above
  // the chart.
  auto *set = new QBarSet(FormatKBytes(transfer.TotalKB));
  qint64 top = 0;
  for (qint64 mb : transfer.BarsMB) {
    *set << double(mb);
    top = qMax(top, mb);
  }
  set->setPen(QPen(BorderColour, 1));
  set->setBrush(verticalGradient(QColor(0xE5, 0xEE, 0xFF), QColor(0xCC, 0xDE, 0xFF)));
  set->setLabelColor(Qt::black);
  auto *series = new QBarSeries();
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsFormat(QStringLiteral("@value MB"));
  // The values stand upright above their bars: a bar is narrower than its
  // value written across, and a low bar has no room for it inside.
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  series->setLabelsAngle(-90);
  series->setBarWidth(0.8);
  chart->addSeries(series);
  auto *x = new QCategoryAxis();
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // Bar i is centred on the value i, so half a unit is added at both ends: 24 bars need -0.5 to
  // 23.5, or the first and last would be cut in half.
  x->setRange(-0.5, double(labels.size()) - 0.5);
  x->setGridLineVisible(false);
  // The full list of labels stays with the view, so labelBars can choose from it again after a
  // resize without reading the database.
  view->setProperty("barLabels", labels);
  auto *y = new QValueAxis();
  // With nothing transferred the range would be 0 to 0, so it becomes 0 to 1. A top of 100 MB
  // gives 130 before rounding.
  y->setRange(0, top < 1 ? 1 : double(top) * 1.3); // room for the values above
  y->applyNiceNumbers();
  y->setLabelFormat(QStringLiteral("%g MB"));
  y->setGridLineColor(GridColour);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  // Comes after addAxis, because labelBars looks for the axis in the chart and would find none
  // before.
  labelBars(view);
  chart->legend()->setVisible(true);
  chart->legend()->setAlignment(Qt::AlignTop);
}

void TStatsForm::labelBars(QChartView *view) {
  QCategoryAxis *x = nullptr;
  for (QAbstractAxis *axis : view->chart()->axes(Qt::Horizontal)) {
    x = x ? x : qobject_cast<QCategoryAxis *>(axis);
  }
  const QStringList labels = view->property("barLabels").toStringList();
  // A resize can arrive before the first bars are drawn, when the chart has neither axis nor
  // labels.
  if (x == nullptr || labels.isEmpty()) {
    return;
  }
  // The labels of a category axis must be unique, so the old ones are taken off before the same
  // texts are added again.
  for (const QString &label : x->categoriesLabels()) {
    x->remove(label);
  }
  // Every bar its hour or day where they fit, else every second, third...:
  // a label wider than its share of the axis is cut to "...".
  const QFontMetrics metrics(x->labelsFont());
  int widest = 0;
  for (const QString &label : labels) {
    widest = qMax(widest, metrics.horizontalAdvance(label));
  }
  // The lower limit of 100 keeps the width positive while the view is very small, as the division
  // for the step below depends on it.
  const double plotWidth = qMax(100.0, double(view->width() - ValueAxisRoom));
  const double perBar = plotWidth / double(labels.size());
  // With 24 labels on 480 pixels a bar has 20. If the widest label and its gap need 30, 30 / 20 is
  // 1.5, rounded up to 2, and the labels 0, 2, 4 and so on are placed.
  const int step = qMax(1, int(std::ceil(double(widest + LabelGap) / perBar)));
  for (int i = 0; i < labels.size(); i += step) {
    x->append(labels.at(i), i);
  }
}

// Reads the values back from the chart as drawn, not from the database. An unknown name or a chart
// without bars gives an empty list, and the first set is enough because showBars adds just one.
QVector<qint64> TStatsForm::bars(const QString &chartName) const {
  QVector<qint64> values;
  QChartView *view = chartView(chartName);
  if (view == nullptr) {
    return values;
  }
  for (QAbstractSeries *series : view->chart()->series()) {
    if (auto *bars = qobject_cast<QBarSeries *>(series); bars && !bars->barSets().isEmpty()) {
      QBarSet *set = bars->barSets().first();
      for (int i = 0; i < set->count(); ++i) {
        values << qint64(set->at(i));
      }
    }
  }
  return values;
}

void TStatsForm::dailytr_dateeditChange() {
  const qint64 dayStart = fromDate(m_dailytrDate->date());
  SpeedHistory::Transfer transfer;
  // 24 empty bars stand ready in case the reading fails, so the chart then shows an empty day and
  // not the previous one.
  transfer.BarsMB.fill(0, 24);
  guarded(LangConst::stats_errormsg1,
          [&] { transfer = m_speedHistory.dailyTransfer(dayStart, now()); });
  QStringList labels;
  for (int h = 0; h < 24; ++h) {
    labels << GetXAxisValueDailytr(h);
  }
  showBars(m_dailytrChart, transfer, labels);
  flushFailures();
}

void TStatsForm::LoadMonthList() {
  // Adding the first item to an empty list selects it, which would draw a chart while the list is
  // still being filled.
  const QSignalBlocker blocker(m_months);
  m_months->clear();
  m_monthStarts.clear();
  // If the oldest day can't be read, the list holds just the current month.
  qint64 first = startOfDay(now());
  guarded(LangConst::stats_errormsg1, [&] { first = m_speedHistory.firstDay(now()); });
  const QDate oldest = dateOf(first);
  // Months are compared by their first day. With the oldest row on 17 March the limit must be 1
  // March, since 1 March is not on or after the 17th and the month would be missing.
  const QDate firstListed(oldest.year(), oldest.month(), 1);
  const QDate today = dateOf(now());
  // At most 100 years, whatever a damaged table says.
  for (QDate month(today.year(), today.month(), 1);
       month >= firstListed && m_monthStarts.size() < 1200; month = month.addMonths(-1)) {
    m_months->addItem(QLocale().standaloneMonthName(month.month(), QLocale::LongFormat) +
                      QLatin1Char(' ') + QString::number(month.year()));
    // Runs parallel to the list, newest month first: entry i of one belongs to entry i of the
    // other, so both are filled and cleared together.
    m_monthStarts << startOfMonth(month);
  }
  m_months->setCurrentIndex(-1);
}

void TStatsForm::monthlytr_comboboxChange() {
  const int index = m_months->currentIndex();
  // An index of -1 means no month is selected, and the chart then stays as it is.
  if (index < 0 || index >= m_monthStarts.size()) {
    return;
  }
  const QDate month = dateOf(m_monthStarts[index]);
  SpeedHistory::Transfer transfer;
  // One empty bar for each day, 28 to 31 of them, for the case that the reading fails.
  transfer.BarsMB.fill(0, month.daysInMonth());
  guarded(LangConst::stats_errormsg1, [&] {
    transfer = m_speedHistory.monthlyTransfer(startOfMonth(month), startOfNextMonth(month), now());
  });
  QStringList labels;
  // Counted from the bars after the reading, so there is a label for each bar that is drawn.
  for (int d = 0; d < transfer.BarsMB.size(); ++d) {
    labels << GetXAxisValueMonthlytr(d);
  }
  showBars(m_monthlytrChart, transfer, labels);
  flushFailures();
}

// The list has the newest month first, so going left to an older month raises the index. It stops
// at the last entry, and with no month selected it starts at the newest.
void TStatsForm::monthlytr_left_buttonClick() {
  const int index = m_months->currentIndex();
  if (index < 0) {
    m_months->setCurrentIndex(m_months->count() > 0 ? 0 : -1);
  } else if (index + 1 < m_months->count()) {
    m_months->setCurrentIndex(index + 1);
  }
}

// The opposite way, towards the newer months, ending at entry 0. It is also the constructor's way
// of selecting the first month.
void TStatsForm::monthlytr_right_buttonClick() {
  const int index = m_months->currentIndex();
  if (index < 0) {
    m_months->setCurrentIndex(m_months->count() > 0 ? 0 : -1);
  } else if (index > 0) {
    m_months->setCurrentIndex(index - 1);
  }
}

// --- Speed chart hover --------------------------------------------------------

bool TStatsForm::eventFilter(QObject *watched, QEvent *event) {
  // The view already has its new width when this event arrives. The event is then passed on, so
  // the view still lays out its chart.
  if ((watched == m_dailytrChart || watched == m_monthlytrChart) &&
      event->type() == QEvent::Resize) {
    labelBars(static_cast<QChartView *>(watched));
  }
  if (watched == m_speedChart->viewport() && event->type() == QEvent::MouseMove) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The x axis counts minutes, so the mapped value is the minute of the day, with a fraction.
    // Over the margins it can fall below 0 or beyond the last minute.
    m_hoverX = m_speedChart->chart()->mapToValue(mouse->position()).x();
    m_speedTimer->start();
    m_speedActiveTimer->start();
  } else if (watched == m_searchEdit) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_searchButton->isEnabled()) {
          dh_search_buttonClick();
        }
        // Enter ends here even while the search button is disabled, so neither the field nor the
        // window acts on it.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      m_searchEdit->clear();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TStatsForm::speed_timerTimer() {
  // Rounds to the nearest minute: 754.6 becomes 755 and the title starts with 12:35. Outside the
  // day the title is cleared, and the check on the size keeps the index within the list.
  const int index = qRound(m_hoverX);
  QChart *chart = m_speedChart->chart();
  if (index >= 0 && index < SpeedHistory::MinutesPerDay &&
      m_speedPoints.size() == SpeedHistory::MinutesPerDay) {
    chart->setTitle(QTime(0, 0).addSecs(qint64(index) * 60).toString(QStringLiteral("HH:mm")) +
                    QStringLiteral(" - ") + QString::number(m_speedPoints[index]) +
                    QStringLiteral(" KB/s"));
  } else {
    chart->setTitle(QString());
  }
}

void TStatsForm::speedchart_active_timerTimer() {
  QWidget *under = QApplication::widgetAt(QCursor::pos());
  // Outside the program's windows widgetAt gives null, which also counts as having left. The timer
  // then rests until the next move over the chart.
  if (under != m_speedChart && under != m_speedChart->viewport()) {
    m_speedChart->chart()->setTitle(QString());
    m_speedActiveTimer->stop();
  }
}

// --- Misc. stats and texts ------------------------------------------------------

void TStatsForm::misc_refresh_buttonClick() {
  // Combines the totals in the file with the running session's record. If the reading fails, the
  // text shown before stays.
  guarded(LangConst::main_errormsg1, [this] {
    const QStringList lines =
        MiscStatsLines(miscPath(StatsRecorder::MiscStatFile), m_context.Recorder->stats(), now());
    m_miscMemo->setPlainText(lines.join(QLatin1Char('\n')));
  });
  flushFailures();
}

QString TStatsForm::statusText() const {
  return m_dhStatus->text();
}

QString TStatsForm::miscText() const {
  return m_miscMemo->toPlainText();
}

void TStatsForm::retranslate() {
  // Until the window is fully open there are no finished texts to renew, and the constructor fills
  // them itself. The misc. text is built in code, so it is made again as a whole.
  if (m_opened) {
    UpdatePageStatus();
    retranslateHistoryRows();
    misc_refresh_buttonClick();
  }
}

void TStatsForm::keyPressEvent(QKeyEvent *event) {
  // Only a plain Escape closes the window. With a modifier held the key goes on to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TStatsForm::closeEvent(QCloseEvent *event) {
  // The window is deleted only later, from the event loop, and without this a tick in between
  // could still start a roll-up.
  m_minTimer->stop();
  QWidget::closeEvent(event);
}
