#include "../stats/StatsDatabases.h"
#include "BuildPaths.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "stats/ui/TStatsForm.h"
#include "support/TestWaits.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace localclock;

namespace {

QStringList loggedErrors() {
  QStringList lines;
  for (const auto &node : LogQueue.takeAll()) {
    if (node->Level == 2) {
      lines << node->Text;
    }
  }
  return lines;
}

class StatsWindow : public ::testing::Test, public StatsDatabases {
protected:
  StatsWindow() {
    ResetLangConsts();
    LogQueue.clear();
  }
  ~StatsWindow() override { form.reset(); }

  // Two days and the morning of today in minutes of 100 kB each, and 120
  // finished collections.
  void fill() {
    fillMinutes(startOfDay(now) - 2 * SecondsPerDay, now, 30,
                [](qint64 date) { return (date / 60) % 240 < 200 ? 100'000 : 0; });
    SqliteDatabase db(historyFile(), SqliteDatabase::OpenMode::ExistingOnly);
    db.begin();
    for (int i = 1; i <= 120; ++i) {
      db.prepare("INSERT INTO history (Id, name, date) VALUES (NULL, ?, ?);")
          .bind(1, QStringLiteral("Holiday.Pictures.%1").arg(i, 3, 10, QLatin1Char('0')))
          .bind(2, now - 3600 * qint64(120 - i))
          .step();
    }
    db.commit();
  }

  TStatsForm &open() {
    TStatsForm::Context context;
    context.Recorder = &recorder;
    context.ErrorBox = [this](const QString &text) { boxes << text; };
    context.Confirm = [this](QWidget *, const QString &question) {
      questions << question;
      return answer;
    };
    form = std::make_unique<TStatsForm>(context);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(900, 560);
    form->show();
    return *form;
  }

  template <typename T> T *child(const char *name) {
    T *found = form->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void click(const char *button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }

  std::unique_ptr<TStatsForm> form;
  QStringList questions;
  bool answer = true;
};

} // namespace

// Opening rolls the minutes up and shows today: the hours of the day, the
// month with today from the minutes, the speed of each minute, the first
// page of the history and the counters.
TEST_F(StatsWindow, OpeningRollsUpAndShowsToday) {
  fill();
  TStatsForm &w = open();
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
  EXPECT_EQ(rowCount("by_hour"), 2 * 24 + 10);
  EXPECT_EQ(rowCount("by_day"), 2);
  EXPECT_EQ(w.windowTitle(), "Statistics & History");
  EXPECT_EQ(w.mainpagecontrol()->count(), 5);
  EXPECT_EQ(w.mainpagecontrol()->tabText(4), "Misc. stats");

  const QVector<qint64> hours = w.bars("dailytr_chart");
  ASSERT_EQ(hours.size(), 24);
  EXPECT_EQ(hours[0], 6); // 60 minutes of 100 kB
  EXPECT_EQ(hours[3], 2); // 200 minutes of each 240
  EXPECT_EQ(hours[4], 6);
  EXPECT_EQ(hours[10], 3); // the running hour, from the minutes
  const QVector<qint64> days = w.bars("monthlytr_chart");
  ASSERT_EQ(days.size(), 31);
  EXPECT_EQ(days[7], 120); // 1200 minutes of 100 kB
  EXPECT_EQ(days[9], 55);  // today up to 10:30
  EXPECT_EQ(child<QComboBox>("monthlytr_combobox")->currentText(),
            QLocale().standaloneMonthName(3) + " 2026");
  ASSERT_EQ(w.speedPoints().size(), 1440);
  EXPECT_EQ(w.speedPoints()[0], 1);   // 100 kB a minute: 1 KB/s (1666 B/s)
  EXPECT_EQ(w.speedPoints()[700], 0); // not yet
  EXPECT_EQ(child<QDateEdit>("daily_dateedit")->date(), QDate(2026, 3, 10));

  EXPECT_EQ(w.dhtree()->topLevelItemCount(), 50);
  EXPECT_EQ(w.dhtree()->topLevelItem(0)->text(0), "Holiday.Pictures.120");
  EXPECT_EQ(w.statusText(), "1/3");
  EXPECT_TRUE(w.miscText().contains("Total Zendrik startups: 1")) << qPrintable(w.miscText());
}

// The arrows page through the history; a search (Enter in the field) finds
// by the bound text; "No results" when nothing matches; the names of the
// selected rows go to the clipboard joined by CR LF.
TEST_F(StatsWindow, HistoryPagesSearchesAndCopies) {
  fill();
  TStatsForm &w = open();
  EXPECT_FALSE(child<QToolButton>("dh_left_button")->isEnabled());
  click("dh_right_button");
  EXPECT_EQ(w.statusText(), "2/3");
  click("dh_right_button");
  EXPECT_EQ(w.statusText(), "3/3");
  EXPECT_EQ(w.dhtree()->topLevelItemCount(), 20);
  EXPECT_FALSE(child<QToolButton>("dh_right_button")->isEnabled());
  click("dh_left_button");
  EXPECT_EQ(w.statusText(), "2/3");

  QLineEdit *edit = child<QLineEdit>("dh_search_edit");
  edit->setText("Pictures.1_0");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(w.statusText(), "1/1");
  ASSERT_EQ(w.dhtree()->topLevelItemCount(), 3); // 100, 110, 120
  edit->setText("it's \"none\"");
  click("dh_search_button");
  EXPECT_EQ(w.statusText(), "No results");
  EXPECT_FALSE(child<QToolButton>("dh_left_button")->isEnabled() ||
               child<QToolButton>("dh_right_button")->isEnabled());
  QTest::mouseDClick(edit, Qt::LeftButton);
  EXPECT_TRUE(edit->text().isEmpty());

  click("dh_browse_button");
  w.dhtree()->topLevelItem(3)->setSelected(true);
  w.dhtree()->topLevelItem(1)->setSelected(true);
  w.copy_menuitemClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "Holiday.Pictures.119\r\nHoliday.Pictures.117");
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
}

// Clearing asks first: No keeps every row, Yes deletes them all.
TEST_F(StatsWindow, ClearingAsksAndDeletesTheHistory) {
  fill();
  TStatsForm &w = open();
  answer = false;
  w.dh_functions_Cleardownloadhistory_menuitemClick();
  EXPECT_EQ(questions, QStringList{"Do you really want to clear download history?"});
  EXPECT_EQ(DownloadHistory(historyFile()).count(), 120);
  answer = true;
  w.dh_functions_Cleardownloadhistory_menuitemClick();
  EXPECT_EQ(DownloadHistory(historyFile()).count(), 0);
  EXPECT_EQ(w.dhtree()->topLevelItemCount(), 0);
  EXPECT_EQ(w.statusText(), "No results");
  w.dh_functions_Compactdatabase_menuitemClick();
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
}

// While open, the first tick of a new hour rolls the ended hour up; ticks
// within the hour do nothing.
TEST_F(StatsWindow, NewHourRollsUpWhileOpen) {
  fill();
  TStatsForm &w = open();
  const qint64 hours = rowCount("by_hour");
  fillMinutes(now, startOfHour(now) + SecondsPerHour + 120, 30, [](qint64) { return 1000; });
  now += 600;
  w.min_timerTimer();
  EXPECT_EQ(rowCount("by_hour"), hours);
  now = startOfHour(now) + SecondsPerHour + 61;
  w.min_timerTimer();
  EXPECT_EQ(rowCount("by_hour"), hours + 1);
  w.min_timerTimer();
  EXPECT_EQ(rowCount("by_hour"), hours + 1);
}

// A damaged, cut or locked database gives its message once and a log entry;
// the window opens all the same, quickly, and stays usable.
TEST_F(StatsWindow, DamagedDatabasesGiveAMessageAndNeverHang) {
  struct Case {
    const char *what;
    std::function<void()> damage;
    QStringList messages;
  };
  sqlite3 *holder = nullptr;
  const QString stats = "Error while processing statistics.\r\nContact the author regarding "
                        "this bug!";
  const QString history = "Error while reading the download history.";
  const QString misc = "Error while working with misc. stat DB.\r\nContact the author regarding "
                       "this bug!";
  const Case cases[] = {
      {"garbage",
       [&] {
         overwrite(speedFile(), QByteArray(5000, '\xA5'));
         overwrite(historyFile(), QByteArray(5000, '\x17'));
         overwrite(miscFile(), "SQLite format 3");
       },
       {stats, history, misc}},
      {"cut",
       [&] {
         truncate(speedFile(), 2048);
         truncate(historyFile(), 100);
       },
       {stats, history}},
      {"locked",
       [&] {
         ASSERT_EQ(sqlite3_open(QFile::encodeName(speedFile()), &holder), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
       },
       {stats}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    form.reset();
    for (const QString &name : {speedFile(), historyFile(), miscFile()}) {
      QFile::remove(name);
    }
    recorder.OpenDatabasesAtStart(0);
    fill();
    boxes.clear();
    LogQueue.clear();
    c.damage();
    QElapsedTimer clock;
    clock.start();
    open();
    EXPECT_LT(clock.elapsed(), testWaitMs(5000));
    QStringList shown = boxes;
    std::sort(shown.begin(), shown.end());
    QStringList expected = c.messages;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_GE(loggedErrors().size(), c.messages.size());
    // Still usable: the buttons answer, and each failure is shown again.
    boxes.clear();
    click("dh_browse_button");
    click("daily_right_button");
    EXPECT_TRUE(child<QToolButton>("dh_browse_button")->isEnabled());
    if (holder != nullptr) {
      sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
      holder = nullptr;
    }
  }
}

// The window reopens where it was left, with its column widths and order.
TEST_F(StatsWindow, LayoutIsKeptInItsFile) {
  TStatsForm &w = open();
  w.setGeometry(120, 90, 700, 480);
  w.dhtree()->setColumnWidth(0, 321);
  w.dhtree()->header()->moveSection(1, 0);
  form.reset();
  IniFile ini;
  ASSERT_TRUE(ini.load(file(TStatsForm::LayoutFile)));
  EXPECT_EQ(ini.readInteger("Form", "Width", 0), 700);
  EXPECT_EQ(ini.readInteger("Form", "State", -1), 0);
  EXPECT_EQ(ini.readInteger("DH tree", "Column0Width", 0), 321);
  EXPECT_EQ(ini.readInteger("DH tree", "Column0Position", -1), 1);

  ini.writeInteger("Form", "State", 2);
  ASSERT_TRUE(ini.save(file(TStatsForm::LayoutFile)));
  TStatsForm::Context context;
  context.Recorder = &recorder;
  context.ErrorBox = [this](const QString &text) { boxes << text; };
  form = std::make_unique<TStatsForm>(context);
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(form->dhtree()->columnWidth(0), 321);
  EXPECT_EQ(form->dhtree()->header()->visualIndex(0), 1);
  EXPECT_EQ(form->width(), 700);
  form->showRestored();
  EXPECT_TRUE(form->isMaximized() || form->windowState().testFlag(Qt::WindowMaximized));
}

// The window's texts come from the language files: German captions and
// counter lines.
TEST_F(StatsWindow, TextsComeFromTheLanguageFiles) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  LanguageManager.LoadLanguage("de");
  ASSERT_EQ(LanguageManager.LanguageCode, "de") << qPrintable(LanguageManager.ErrorText);
  LoadLangConsts(LanguageManager);
  TStatsForm &w = open();
  EXPECT_NE(w.windowTitle(), "Statistics & History");
  EXPECT_NE(w.mainpagecontrol()->tabText(0), "Download history");
  EXPECT_NE(child<QToolButton>("dh_browse_button")->text(), "Browse");
  EXPECT_TRUE(w.miscText().startsWith("Laufzeit dieser Sitzung")) << qPrintable(w.miscText());
  EXPECT_EQ(w.statusText(), "Keine Ergebnisse");
  LanguageManager.ClearStrings(true, true, true);
  LanguageManager.setProgramFolder(QString());
  ResetLangConsts();
}

// Esc closes the window from a control of every page, as it closes the
// program's other small windows.
TEST_F(StatsWindow, EscapeClosesTheWindowFromEveryPage) {
  fill();
  for (int index = 0; index < 5; ++index) {
    TStatsForm &w = open();
    w.mainpagecontrol()->setCurrentIndex(index);
    QWidget *page = w.mainpagecontrol()->currentWidget();
    QList<QWidget *> controls;
    for (QWidget *control : page->findChildren<QWidget *>()) {
      if (control->focusPolicy() != Qt::NoFocus && control->isVisible()) {
        controls << control;
      }
    }
    ASSERT_FALSE(controls.isEmpty()) << index;
    controls.last()->setFocus();
    QTest::keyClick(controls.last(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible()) << index << " " << qPrintable(controls.last()->objectName())
                                << controls.last()->metaObject()->className();
    form.reset();
  }
}

// The texts the charts of the current page draw (axis labels, bar values,
// legend), with the ones cut to an ellipsis.
QStringList cutChartTexts(const TStatsForm &w) {
  QStringList cut;
  for (QChartView *view : w.mainpagecontrol()->currentWidget()->findChildren<QChartView *>()) {
    for (QGraphicsItem *item : view->scene()->items()) {
      if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
        if (text->toPlainText().endsWith(QStringLiteral("..."))) {
          cut << text->toPlainText();
        }
      }
    }
  }
  return cut;
}

// The chart pages as the window opens (its first size and a small one): no
// axis label is cut to "...".
TEST_F(StatsWindow, ChartLabelsAreReadableAtTheWindowsSizes) {
  fill();
  for (const QSize size : {QSize(), QSize(640, 480)}) {
    TStatsForm::Context context;
    context.Recorder = &recorder;
    context.ErrorBox = [this](const QString &text) { boxes << text; };
    form = std::make_unique<TStatsForm>(context);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (size.isValid()) {
      form->resize(size);
    }
    form->showRestored();
    for (int page = 1; page <= 3; ++page) {
      form->mainpagecontrol()->setCurrentIndex(page);
      QTest::qWait(20);
      EXPECT_EQ(cutChartTexts(*form), QStringList())
          << page << " at " << form->width() << "x" << form->height();
    }
    form.reset();
  }
}

TEST(StatsAxisLabels, ShowHoursDaysAndErr) {
  EXPECT_EQ(TStatsForm::GetXAxisValueSpeedgraph(0), "00:00");
  EXPECT_EQ(TStatsForm::GetXAxisValueSpeedgraph(779), "12:00");
  EXPECT_EQ(TStatsForm::GetXAxisValueSpeedgraph(-5), "Err");
  EXPECT_EQ(TStatsForm::GetXAxisValueDailytr(7), "07h");
  EXPECT_EQ(TStatsForm::GetXAxisValueDailytr(24), "Err");
  EXPECT_EQ(TStatsForm::GetXAxisValueMonthlytr(0), "01");
  EXPECT_EQ(TStatsForm::GetXAxisValueMonthlytr(30), "31");
  EXPECT_EQ(TStatsForm::GetXAxisValueMonthlytr(31), "Err");
}
