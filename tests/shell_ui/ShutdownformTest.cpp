// The countdown dialog: the Abort button counts 15 down to 0 and the dialog
// closes by itself on the sixteenth tick (the action goes ahead); Abort, or
// closing the window, aborts. Pictures in English and German under
// <build>/screenshots.
#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "shell/ui/TShutdownform.h"
#include "support/Screenshots.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Makes up to five passes over the event queue, so that layout and paint events posted by one pass
// are handled in the next before a picture is taken. Each pass is limited to about 20 ms, which
// keeps the whole wait near 100 ms at worst.
void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

class Shutdownform : public ::testing::Test {
protected:
  // LanguageManager and the texts behind LangText outlive a test. Without this reset a test that
  // follows the German run would read German captions and fail on "Abort (15)". It runs after a
  // failed ASSERT too, because that only leaves the test body.
  ~Shutdownform() override {
    LanguageManager.setProgramFolder(QString());
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
  }

  // The texts are looked up at the time of the call, so a test that switches the language has to
  // load it before it fills the form.
  void fill(TShutdownform &form) {
    form.Caption2 = LangText(LangConst::shutdown_shutdown_caption);
    form.MessageText = LangText(LangConst::shutdown_shutdown_message);
    form.AbortText = LangText(LangConst::shutdown_abort);
  }
};

TEST_F(Shutdownform, CountsDownAndClosesOnTheSixteenthTick) {
  TShutdownform form;
  fill(form);
  form.setTickInterval(3600 * 1000); // the test ticks by hand
  // QDialog::Rejected is 0 and Accepted is 1, so -1 shows that finished has not been emitted yet.
  int result = -1;
  QObject::connect(&form, &QDialog::finished, [&](int r) { result = r; });
  form.open();
  EXPECT_EQ(form.windowTitle(), "Shutting down computer...");
  EXPECT_EQ(form.abortButton()->text(), "Abort (15)");
  EXPECT_TRUE(form.messageLabel()->wordWrap());
  EXPECT_EQ(form.size(), QSize(272, 130));
  for (int tick = 1; tick <= 15; ++tick) {
    form.CountdownTick();
    EXPECT_EQ(form.abortButton()->text(), QStringLiteral("Abort (%1)").arg(15 - tick));
  }
  // The fifteenth tick shows 0 but leaves the dialog open; only the next one accepts it.
  EXPECT_EQ(result, -1);
  form.CountdownTick();
  EXPECT_EQ(result, int(QDialog::Accepted));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(Shutdownform, AbortAtSevenOrClosingTheWindowAborts) {
  for (const bool byButton : {true, false}) {
    TShutdownform form;
    fill(form);
    form.setTickInterval(3600 * 1000);
    int result = -1;
    QObject::connect(&form, &QDialog::finished, [&](int r) { result = r; });
    form.open();
    // Eight ticks from 15 leave 7, so the countdown is ended well before it would accept by
    // itself.
    for (int tick = 0; tick < 8; ++tick) {
      form.CountdownTick();
    }
    EXPECT_EQ(form.abortButton()->text(), "Abort (7)");
    if (byButton) {
      form.abortButton()->click();
    } else {
      form.close();
    }
    EXPECT_EQ(result, int(QDialog::Rejected)) << byButton;
    // No tick goes on after the end.
    form.CountdownTick();
    EXPECT_EQ(result, int(QDialog::Rejected));
  }
}

TEST_F(Shutdownform, ShowingItAgainKeepsTheCount) {
  TShutdownform form;
  fill(form);
  form.setTickInterval(3600 * 1000);
  form.open();
  for (int tick = 0; tick < 5; ++tick) {
    form.CountdownTick();
  }
  // Hiding must not count as an end, and showing must not start over: five ticks leave 10, where a
  // restart would show 15 again.
  form.hide(); // a minimised or re-mapped window
  form.show();
  EXPECT_EQ(form.abortButton()->text(), "Abort (10)");
  form.reject();
}

TEST_F(Shutdownform, RealTimerEndsTheCountdown) {
  TShutdownform form;
  fill(form);
  // Sixteen ticks of 5 ms take roughly 80 ms, far below the 5000 ms limit of the wait.
  form.setTickInterval(5);
  bool finished = false;
  QObject::connect(&form, &QDialog::finished, [&] { finished = true; });
  form.open();
  EXPECT_TRUE(spinUntil([&] { return finished; }, 5000));
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST_F(Shutdownform, PicturesInEnglishAndGerman) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    LanguageManager.LoadLanguage(code);
    ASSERT_EQ(LanguageManager.LanguageCode, code) << qPrintable(LanguageManager.ErrorText);
    // Must come between loading the language and fill(), which reads the constants this call sets.
    LoadLangConsts(LanguageManager);
    TShutdownform form;
    fill(form);
    form.setTickInterval(3600 * 1000);
    form.open();
    settle();
    if (code == QLatin1String("de")) {
      EXPECT_EQ(form.abortButton()->text(), "Abbrechen (15)");
      EXPECT_EQ(form.windowTitle(), "Computer wird heruntergefahren...");
    }
    const QImage picture = form.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // A blank or unpainted dialog would have only a few colours, so this catches a picture that
    // was saved but shows nothing.
    EXPECT_GT(screenshots::colourCount(picture, 1), 8);
    EXPECT_TRUE(
        picture.save(screenshots::screenshotPath(QStringLiteral("shutdown_countdown_") + code)));
    form.reject();
  }
}

} // namespace
