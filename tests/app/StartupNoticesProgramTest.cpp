// The notices of the start-up come up as boxes a moment after the first
// showing, in the window's language: the download folder of the settings
// that no longer exists (with its "do not show again" box, which [Dialogs]
// DownloadFolderMissing keeps), and the missing par2 program, which switches
// repairs off for the run and leaves the setting as the user chose it.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/TextFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

namespace {

// Runs the program's start inside the test process once for each row of a case table, then checks
// the message boxes it raises, the options in memory and the configuration on disk. The settings
// are written, and the download folder possibly deleted, before start(), so that the start meets
// that state. Boxes are found among the application's top-level widgets by object name and
// answered by clicking OK. The configuration is read back only after terminate(), so it shows what
// the clicks changed.
QList<QMessageBox *> shownNotices() {
  QList<QMessageBox *> boxes;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box != nullptr && box->isVisible() &&
        box->objectName() == QLatin1String("StartupNoticeDialog")) {
      boxes << box;
    }
  }
  return boxes;
}

// tickNotAgain has an effect only when the folder is gone and showSetting is true; otherwise there
// is no folder box to tick.
struct NoticeCase {
  const char *name;
  const char *language;
  bool folderThere;
  bool showSetting; // [Dialogs] DownloadFolderMissing before the start
  bool tickNotAgain;
};

class StartupNotices : public ProgramFixture, public ::testing::WithParamInterface<NoticeCase> {
protected:
  // Set in the constructor, so the language files can be found before the test body calls start().
  StartupNotices() {
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  }
  // LanguageManager outlives the fixture, so its folder is cleared for the tests that follow.
  ~StartupNotices() override { LanguageManager.setProgramFolder(QString()); }
};

TEST_P(StartupNotices, ShowAMomentAfterTheFirstShowingAndKeepTheSettings) {
  const NoticeCase &c = GetParam();
  writeServers(1, {1});
  writeSettings(QByteArray("[Dialogs]\r\nDownloadFolderMissing=") + (c.showSetting ? "1" : "0") +
                "\r\n[PAR2]\r\nPAR2Repairing=1\r\nPAR2cmdpath=" +
                home.filePath("no-such-folder/par2").toUtf8() +
                "\r\n[UIMisc]\r\nLanguage=" + c.language + "\r\n");
  if (!c.folderThere) {
    ASSERT_TRUE(QDir(downloads()).removeRecursively());
  }
  start();
  ASSERT_EQ(Options.Language, QString::fromLatin1(c.language));

  // The par2 notice comes last, so once it shows every notice is up.
  const QString par2Text = LangText(LangConst::main_errormsg6);
  // Searches the visible boxes afresh on each call and gives null while the notice is not up,
  // which lets spinUntil poll it.
  auto par2Box = [&]() -> QMessageBox * {
    for (QMessageBox *box : shownNotices()) {
      if (box->text() == par2Text) {
        return box;
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(spinUntil([&] { return par2Box() != nullptr; }, 10000));
  if (QLatin1String(c.language) == QLatin1String("de")) {
    EXPECT_TRUE(par2Text.contains(QStringLiteral("Reparatur"))) << qPrintable(par2Text);
  }
  EXPECT_EQ(par2Box()->checkBox(), nullptr); // an error without the box
  EXPECT_EQ(par2Box()->icon(), QMessageBox::Critical);
  EXPECT_TRUE(runtime->repairProgramMissing());
  EXPECT_TRUE(Options.PAR2Repairing);

  const bool folderNotice = !c.folderThere && c.showSetting;
  const QList<QMessageBox *> boxes = shownNotices();
  ASSERT_EQ(boxes.size(), folderNotice ? 2 : 1);
  // The start falls back to another existing folder even when the notice is switched off, so this
  // does not depend on folderNotice.
  if (!c.folderThere) {
    EXPECT_NE(QDir::cleanPath(Options.DownloadDir), QDir::cleanPath(downloads()));
    EXPECT_TRUE(QFileInfo(Options.DownloadDir).isDir()) << qPrintable(Options.DownloadDir);
  }
  if (folderNotice) {
    // The order of top-level widgets is not fixed, so the folder box is taken as the one that is
    // not the par2 box.
    QMessageBox *folder = boxes[0] == par2Box() ? boxes[1] : boxes[0];
    EXPECT_EQ(folder->text(),
              FormatText(LangText(LangConst::main_errormsg8), {Options.DownloadDir}));
    EXPECT_EQ(folder->icon(), QMessageBox::Warning);
    ASSERT_NE(folder->checkBox(), nullptr);
    EXPECT_EQ(folder->checkBox()->text(), LangText(LangConst::str_dialog_notagain));
    // Ticked before OK, because the click closes the box.
    folder->checkBox()->setChecked(c.tickNotAgain);
    folder->button(QMessageBox::Ok)->click();
  }
  par2Box()->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(spinUntil([] { return shownNotices().isEmpty(); }, 5000));

  runtime->terminate();
  QFile config(misc() + "/config.zdk");
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QByteArray saved = config.readAll();
  // Only a ticked box turns a 1 into 0: FolderGoneNotAgainTicked saves 0, FolderGoneAskAgain stays
  // 1, and FolderGoneNoticeSwitchedOff stays 0.
  const bool showAgain = c.showSetting && !(folderNotice && c.tickNotAgain);
  EXPECT_TRUE(saved.contains(QByteArray("DownloadFolderMissing=") + (showAgain ? "1" : "0")))
      << saved.constData();
  EXPECT_TRUE(saved.contains("PAR2Repairing=1")) << saved.constData();
  // The loaded texts are shared by the whole process, so a German case switches back to English
  // for later tests.
  if (QLatin1String(c.language) != QLatin1String("en")) {
    QString errors;
    window->ChangeLanguage(QStringLiteral("en"), &errors);
  }
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupNotices,
    ::testing::Values(NoticeCase{"FolderGoneNotAgainTicked", "en", false, true, true},
                      NoticeCase{"FolderGoneAskAgain", "de", false, true, false},
                      NoticeCase{"FolderGoneNoticeSwitchedOff", "en", false, false, false},
                      NoticeCase{"FolderThere", "de", true, true, false}),
    [](const ::testing::TestParamInfo<NoticeCase> &info) { return info.param.name; });

} // namespace
