// Actions of the running window that cannot do what they are asked say why
// in a box instead of nothing: Download (the download folder) and Forum with
// no program to open them, and a download folder that does not exist.
#include "MessageBoxes.h"
#include "ProgramFixture.h"
#include "foundation/LangConsts.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace {

// While it lives no program can be started by name (no file manager, no
// browser, no xdg-open): PATH leads to an empty folder.
class NoPrograms {
public:
  explicit NoPrograms(const QString &emptyFolder) : m_path(qgetenv("PATH")) {
    QDir().mkpath(emptyFolder);
    qputenv("PATH", QFile::encodeName(emptyFolder));
  }
  ~NoPrograms() { qputenv("PATH", m_path); }

private:
  QByteArray m_path;
};

class ActionProblems : public ProgramFixture {
protected:
  void SetUp() override {
    writeServers(1, {1});
    // A forum on a loopback port nobody listens on.
    writeSettings("[Provider]\r\nProviderForum=https://127.0.0.1:1/forum\r\n"
                  "[UIMisc]\r\nLanguage=en\r\n");
    start();
  }
  void TearDown() override { closeMessageBoxes(); }

  // Triggers the action and returns the text of the box it brought up.
  QString boxAfter(QAction *action) {
    closeMessageBoxes();
    action->trigger();
    spinUntil([] { return !shownMessageBoxTexts().isEmpty(); }, 10000);
    return shownMessageBoxTexts().value(0);
  }
};

TEST_F(ActionProblems, DownloadAndForumWithoutAProgramToOpenThem) {
  NoPrograms none(home.filePath("empty-bin"));
  EXPECT_EQ(boxAfter(action("mtb_downloadfolder_button")),
            LangText(LangConst::explorer_open_failed).arg(Options.DownloadDir));
  EXPECT_EQ(boxAfter(action("mtb_forum_button")),
            LangText(LangConst::explorer_open_failed).arg("https://127.0.0.1:1/forum"));
}

TEST_F(ActionProblems, DownloadFolderThatDoesNotExist) {
  const QString gone = Options.DownloadDir;
  ASSERT_TRUE(QDir(gone).removeRecursively());
  EXPECT_EQ(boxAfter(action("mtb_downloadfolder_button")),
            LangText(LangConst::explorer_folder_missing).arg(gone));
}

} // namespace
