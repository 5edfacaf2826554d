#pragma once

#include "foundation/LangConsts.h"
#include "stats/HistoryPager.h"
#include "stats/SpeedHistory.h"

#include <QDate>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class StatsRecorder;

// The statistics and history window: the download history with paging and
// search, the bytes of each day of a month and of each hour of a day, the
// speed of each minute of a day, and the session and total counters. Opening
// it, and every new hour while it stays open, rolls the minute rows up into
// hours and days.
//
// Everything runs on the main thread, as the recorder that writes the minute
// rows does, so a roll-up never overlaps a new row. A damaged or locked
// database costs at most the SQLite layer's busy retries per statement; the
// failure is logged and shown in a modeless box, and the window stays usable.
class TStatsForm : public QWidget {
  Q_OBJECT
public:
  struct Context {
    const StatsRecorder *Recorder = nullptr; // files, session record and clock
    std::function<void(const QString &)> ErrorBox;
    // A Yes/No warning question; true for Yes.
    std::function<bool(QWidget *, const QString &)> Confirm;
  };

  explicit TStatsForm(Context context, QWidget *parent = nullptr);
  ~TStatsForm() override;

  // Shows the window as it was left: maximised when it was.
  void showRestored();

  static inline const QString LayoutFile = QStringLiteral("Statsform.zdk");

  // Handlers, also reached by tests.
  void min_timerTimer();
  void daily_dateeditChange();
  void daily_left_buttonClick() { stepDate(m_dailyDate, -1); }
  void daily_right_buttonClick() { stepDate(m_dailyDate, 1); }
  void dailytr_dateeditChange();
  void dailytr_left_buttonClick() { stepDate(m_dailytrDate, -1); }
  void dailytr_right_buttonClick() { stepDate(m_dailytrDate, 1); }
  void monthlytr_comboboxChange();
  void monthlytr_left_buttonClick();
  void monthlytr_right_buttonClick();
  void misc_refresh_buttonClick();
  void dh_browse_buttonClick();
  void dh_search_buttonClick();
  void dh_left_buttonClick();
  void dh_right_buttonClick();
  void copy_menuitemClick();
  void dh_functions_Compactdatabase_menuitemClick();
  void dh_functions_Cleardownloadhistory_menuitemClick();

  static QString GetXAxisValueSpeedgraph(int v);
  static QString GetXAxisValueDailytr(int h);
  static QString GetXAxisValueMonthlytr(int d);

  QTabWidget *mainpagecontrol() const { return m_pages; }
  QTreeWidget *dhtree() const { return m_dhtree; }
  QChartView *chartView(const QString &objectName) const;
  // What the charts show now: the day's speed points, the bars.
  const QVector<qint64> &speedPoints() const { return m_speedPoints; }
  QVector<qint64> bars(const QString &chartName) const;
  QString statusText() const;
  QString miscText() const;

protected:
  void closeEvent(QCloseEvent *event) override;
  // Esc closes the window, from whichever control has the focus.
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildHistoryPage();
  void buildMonthlyPage();
  void buildDailyPage();
  void buildSpeedPage();
  void buildMiscPage();
  QWidget *arrowBar(const QString &prefix, QWidget *middle, QToolButton **left,
                    QToolButton **right);
  QChartView *makeChartView(const QString &name, QWidget *page);
  void RestoreLayout();
  void SaveLayout() const;
  void LoadMonthList();
  void stepDate(QDateEdit *edit, int days);
  void showBars(QChartView *view, const SpeedHistory::Transfer &transfer,
                const QStringList &labels);
  // Puts the bar chart's hour or day labels on as many bars as they fit
  // under at the chart's width (again at each resize).
  void labelBars(QChartView *view);
  static constexpr int ValueAxisRoom = 110; // the value axis and the margins
  static constexpr int LabelGap = 16;
  void showHistoryRows(const QVector<THistoryNodeData> &rows);
  // The shown rows' texts in the loaded language.
  void retranslateHistoryRows();
  void setHistoryButtons(bool enabled);
  void UpdatePageStatus();
  void RollUp();
  void speed_timerTimer();
  void speedchart_active_timerTimer();
  void retranslate();
  qint64 now() const;
  QString miscPath(const QString &file) const;

  // Runs a database step; a failure is logged and its box text queued, shown
  // once by flushFailures however often it happened.
  bool guarded(LangConst boxText, const std::function<void()> &step);
  void fail(LangConst boxText, const QString &detail);
  void flushFailures();

  Context m_context;
  SpeedHistory m_speedHistory;
  HistoryPager m_pager;
  SpeedHistory::Retention m_retention;
  int m_currentHour = -1;
  QVector<qint64> m_monthStarts;
  QVector<qint64> m_speedPoints;
  double m_hoverX = 0;
  bool m_opened = false; // the opening steps are done
  QStringList m_failures;

  QTabWidget *m_pages = nullptr;
  QTreeWidget *m_dhtree = nullptr;
  QLineEdit *m_searchEdit = nullptr;
  QWidget *m_searchPanel = nullptr;
  QToolButton *m_browseButton = nullptr;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_dhLeft = nullptr;
  QToolButton *m_dhRight = nullptr;
  QLabel *m_dhStatus = nullptr;
  QComboBox *m_months = nullptr;
  QDateEdit *m_dailyDate = nullptr;
  QDateEdit *m_dailytrDate = nullptr;
  QChartView *m_speedChart = nullptr;
  QChartView *m_dailytrChart = nullptr;
  QChartView *m_monthlytrChart = nullptr;
  QPlainTextEdit *m_miscMemo = nullptr;
  QTimer *m_minTimer = nullptr;
  QTimer *m_speedTimer = nullptr;
  QTimer *m_speedActiveTimer = nullptr;
  bool m_maximised = false;
};
