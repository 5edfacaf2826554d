// The main window's status bar: its panels fit their texts at the small and
// the large window size in English and German (pictures under
// <build>/screenshots), the menus of the limit, transferred and spring
// panels, the double clicks, and the colours of a selection's ETA and of low
// free space.
#include "shell/ui/MainStatusBar.h"

#include "../engine/QueueTestSupport.h"
#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/StatusTexts.h"
#include "shell/ui/StatusPanel.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a real form for each test on its own queue, log and options. The language is not part of
// that: it lives in a process-wide manager, which is why the destructor resets it.
class MainStatusBarTest : public ::testing::Test {
protected:
  MainStatusBarTest() {
    queuetest::addCollection(queue, QStringLiteral("Holiday"), 2, 3);
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    form = std::make_unique<TZendrikMainForm>(parts);
    // Owned by the form, so it is valid only as long as the form is.
    bar = form->mainStatusBar();
  }
  ~MainStatusBarTest() override {
    // The next test of the process starts in the built-in English.
    LanguageManager.setProgramFolder(QString());
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
  }

  void useLanguage(const QString &code) {
    // cleanPath() resolves the ".." parts, giving the folder three levels above the test data.
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    QString errors;
    // A fatal failure leaves only this helper, and the calling test runs on. Success alone isn't
    // enough: the error text must be empty as well.
    ASSERT_TRUE(form->ChangeLanguage(code, &errors)) << qPrintable(errors);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
  }

  // The widest texts the panels show in everyday use, from the language's
  // own formats.
  void fillBusyTexts() {
    // Taken from the language in use, so useLanguage() has to come before this call or the texts
    // stay in the previous language.
    const TStatusBarTexts t = StatusBarTextsOfLanguage();
    form->statusPanel("msb_speedlimit")->setText(LangText(LangConst::setup_nolimit));
    form->statusPanel("msb_speed")->setText(speedText(0, 10'400'000, t));
    form->statusPanel("msb_queue")->setText(queueSizeText(1, 23'456'789'012, t));
    form->statusPanel("msb_eta")->setText(LangText(LangConst::str_unknown));
    form->statusPanel("msb_transfered")->setText(transferredText(0, 98'765'432'100, t));
    form->statusPanel("msb_freespace")->setText(fillText(t.FreeSpaceDown, twoDecimals(1234.56)));
    form->statusPanel("msb_unrarspace")->setText(fillText(t.FreeSpaceUnrar, twoDecimals(876.5)));
    form->ShowQuotaText(
        fillText(LangText(LangConst::hov_download_quota), QStringLiteral("1.234,567")));
  }

  // Laying out can post further events, so one pass may not be enough; five rounds with short
  // waits take about 50 ms.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(10);
    }
  }

  TOptions options;
  QueueModel queue;
  LogModel log;
  // Declared after the data it points to, so it is destroyed before them.
  std::unique_ptr<TZendrikMainForm> form;
  MainStatusBar *bar = nullptr;
};

// Every panel lies inside the bar, no two overlap, and each shows its whole
// text (the spring panel may shorten its own with an ellipsis).
void expectPanelsFit(MainStatusBar *bar, const QString &where) {
  // Collects only visible panels, as a hidden one may keep an old geometry that overlaps others.
  QList<QWidget *> shown;
  for (StatusPanel *p : bar->panels()) {
    if (p->isVisible()) {
      shown << p;
      if (p->objectName() != QLatin1String("msb_springpanel")) {
        EXPECT_TRUE(p->textFits()) << qPrintable(where) << " " << qPrintable(p->objectName())
                                   << " \"" << qPrintable(p->text()) << "\" in " << p->width();
      }
    }
  }
  // The button isn't a StatusPanel, so it skips the text check but takes part in the position
  // checks.
  shown << bar->threadButton();
  for (QWidget *a : shown) {
    // geometry() is relative to the parent and rect() to the bar itself, so the comparison relies
    // on the widgets being direct children of the bar.
    EXPECT_TRUE(bar->rect().contains(a->geometry()))
        << qPrintable(where) << " " << qPrintable(a->objectName());
    for (QWidget *b : shown) {
      if (a != b) {
        // Rectangles that only touch don't intersect, so neighbours may stand edge to edge.
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << qPrintable(where) << " " << qPrintable(a->objectName()) << " / "
            << qPrintable(b->objectName());
      }
    }
  }
}

TEST_F(MainStatusBarTest, PanelsFitTheirTextsAtBothSizesInEnglishAndGerman) {
  form->show();
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    // The order matters: language first, then texts in that language, then each size, with time to
    // lay out before measuring.
    useLanguage(code);
    fillBusyTexts();
    for (const QSize size : {QSize(800, 600), QSize(1600, 1000)}) {
      form->resize(size);
      settle();
      const QString where = code + QLatin1Char(' ') + QString::number(size.width());
      EXPECT_EQ(form->size(), size) << qPrintable(where); // nothing holds the window wider
      expectPanelsFit(bar, where);
      EXPECT_TRUE(bar->grab().save(screenshots::screenshotPath(
          QStringLiteral("statusbar_%1_%2").arg(code).arg(size.width()))));
      EXPECT_TRUE(form->grab().save(screenshots::screenshotPath(
          QStringLiteral("mainwindow_%1_%2").arg(code).arg(size.width()))));
    }
  }
  // The hints come from the language too.
  EXPECT_EQ(form->statusPanel("msb_speedlimit")->toolTip(),
            "Aktuelle Bandbreitenbegrenzung\r\nKlicken, um sie zu setzen");
  EXPECT_EQ(bar->panelsPopup()->actions().value(4)->text(), "Restzeit");
}

TEST_F(MainStatusBarTest, EveryPanelHasAHint) {
  for (StatusPanel *p : bar->panels()) {
    EXPECT_FALSE(p->toolTip().isEmpty()) << qPrintable(p->objectName());
  }
  // No language has been loaded in this test, so these are the built-in English texts.
  EXPECT_EQ(bar->threadButton()->toolTip(), "Show/Hide connections panel [F9]");
  EXPECT_EQ(form->statusPanel("msb_transfered")->toolTip(),
            "Transfered bytes\nRight click to reset\nDouble click to change display mode");
}

TEST_F(MainStatusBarTest, LimitPanelOpensTheLimitMenuWithTheLevelChecked) {
  form->show();
  QSignalSpy chosen(form.get(), &TZendrikMainForm::speedLevelChosen);
  struct Case {
    int level;
    const char *checked;
  };
  for (const Case &c : {Case{0, "No limit"}, Case{3, "30%"}, Case{9, "90%"}}) {
    // Sets the level without choosing it from the menu, which must not count as a choice: the spy
    // is later expected to hold one signal only.
    bar->setSpeedLimitLevel(c.level);
    StatusPanel *limit = bar->panel("msb_speedlimit");
    QTest::mouseClick(limit, Qt::LeftButton, {}, limit->rect().center());
    QMenu *menu = bar->speedLimitPopup();
    ASSERT_TRUE(menu->isVisible());
    QStringList checked;
    for (QAction *a : menu->actions()) {
      if (a->isChecked()) {
        checked << a->text();
      }
    }
    // Comparing the whole list shows that the right entry is checked and that no other is.
    EXPECT_EQ(checked, QStringList{c.checked});
    // An open popup takes the mouse, so it is closed before the next case clicks the panel.
    menu->hide();
  }
  // The place in the menu is not the level: entry 7 is "30%" and must report level 3.
  bar->speedLimitPopup()->actions().value(7)->trigger(); // "30%"
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.first().first().toInt(), 3);
  EXPECT_EQ(form->SpeedLimitLevel, 3);
}

TEST_F(MainStatusBarTest, DoubleClicksAndTheResetMenuAskForTheirWork) {
  form->show();
  // One spy for each signal, so a double click that reached the wrong one would show as a count
  // other than 1.
  QSignalSpy speed(bar, &MainStatusBar::speedModeCycled);
  QSignalSpy queueMode(bar, &MainStatusBar::queueModeCycled);
  QSignalSpy transferred(bar, &MainStatusBar::transferredModeCycled);
  QSignalSpy reset(bar, &MainStatusBar::transferredReset);
  const auto doubleClick = [this](const char *name) {
    StatusPanel *p = bar->panel(QString::fromLatin1(name));
    QTest::mouseDClick(p, Qt::LeftButton, {}, p->rect().center());
  };
  doubleClick("msb_speed");
  doubleClick("msb_queue");
  doubleClick("msb_transfered");
  // Must leave all three counts at 1.
  doubleClick("msb_eta"); // no mode of its own
  EXPECT_EQ(speed.size(), 1);
  EXPECT_EQ(queueMode.size(), 1);
  EXPECT_EQ(transferred.size(), 1);

  StatusPanel *panel = bar->panel("msb_transfered");
  // A press without a release, since the menu has to open on the press already.
  QTest::mousePress(panel, Qt::RightButton, {}, panel->rect().center());
  ASSERT_TRUE(bar->transferredPopup()->isVisible());
  bar->transferredPopup()->actions().first()->trigger();
  EXPECT_EQ(reset.size(), 1);
  bar->transferredPopup()->hide();
}

TEST_F(MainStatusBarTest, SpringPanelMenuShowsAndHidesPanels) {
  form->show();
  StatusPanel *spring = bar->panel("msb_springpanel");
  QTest::mousePress(spring, Qt::RightButton, {}, spring->rect().center());
  QMenu *menu = bar->panelsPopup();
  ASSERT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 8);
  for (QAction *a : menu->actions()) {
    EXPECT_TRUE(a->isChecked()) << qPrintable(a->text());
  }
  // Entry 4 belongs to Panel4Visible and msb_eta. Triggering it changes the option and hides the
  // panel at once, with no separate apply step.
  menu->actions().value(4)->trigger(); // ETA
  menu->hide();
  EXPECT_FALSE(options.Panel4Visible);
  EXPECT_TRUE(form->statusPanel("msb_eta")->isHidden());
  // Brings the check marks in line with the options, as when the menu opens.
  bar->SB_popupPopup();
  EXPECT_FALSE(menu->actions().value(4)->isChecked());
  // Calls the entry's handler directly with its number; as the panel is hidden now, this shows it
  // again.
  bar->SB_speedlimit_MenuitemClick(4);
  EXPECT_TRUE(options.Panel4Visible);
  EXPECT_FALSE(form->statusPanel("msb_eta")->isHidden());
}

TEST_F(MainStatusBarTest, SelectionEtaIsBlueAndLowSpaceRed) {
  form->show();
  StatusPanel *eta = bar->panel("msb_eta");
  StatusPanel *free = bar->panel("msb_freespace");
  // Read before any change, so the test doesn't depend on the style's own text colour. It is taken
  // from the ETA panel and also serves for the free space panel.
  const QColor normal = eta->palette().color(QPalette::WindowText);
  bar->showEtaOfSelection(true);
  bar->showFreeSpaceLow(true);
  EXPECT_EQ(eta->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(free->palette().color(QPalette::WindowText), QColor(Qt::red));
  bar->showEtaOfSelection(false);
  bar->showFreeSpaceLow(false);
  EXPECT_EQ(eta->palette().color(QPalette::WindowText), normal);
  EXPECT_EQ(free->palette().color(QPalette::WindowText), normal);
}

// Toolbar captions are never cut: each button is at least as wide as its
// caption needs, in both languages.
TEST_F(MainStatusBarTest, ToolbarCaptionsAreNotCut) {
  form->show();
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    useLanguage(code);
    // New captions change the widths the buttons ask for, so the toolbar needs time to lay out
    // before they are measured.
    settle();
    for (QAction *a : form->maintoolbar()->actions()) {
      auto *button = qobject_cast<QToolButton *>(form->maintoolbar()->widgetForAction(a));
      // Spacers and other embedded widgets have no QToolButton, so the cast gives null and they
      // are passed over.
      if (button == nullptr || a->isSeparator()) {
        continue;
      }
      // Measured in the button's own font and without any margin, so it is the least width at
      // which the caption can be whole.
      const int needed = button->fontMetrics().horizontalAdvance(a->text());
      EXPECT_GE(button->width(), needed) << qPrintable(code) << " " << qPrintable(a->text());
    }
  }
}

} // namespace
