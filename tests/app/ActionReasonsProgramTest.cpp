// More actions of the running window that cannot do what they are asked,
// each saying why in a box: Version? with the version service out of reach,
// Pause for -> Custom with text that is no number of minutes (asked again,
// the text kept), Play on a collection with no RAR set, Open -> Download
// folder or Unrar folder on a folder that does not exist, and Compact
// database in the statistics window, which also says when it is done.
#include "MessageBoxes.h"
#include "ProgramFixture.h"
#include "StatsWindows.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"
#include "shell/MainTimer.h"
#include "stats/StatsRecorder.h"
#include "support/GeneratedPosting.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>

namespace {

// Closes the shown boxes and deletes what waits for deletion.
void closeBoxesAndRunDeletes() {
  closeMessageBoxes();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QInputDialog *pauseDialog() {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    auto *dialog = qobject_cast<QInputDialog *>(w);
    if (dialog != nullptr && dialog->isVisible() &&
        dialog->objectName() == QLatin1String("pauseforCustomDialog")) {
      return dialog;
    }
  }
  return nullptr;
}

class ActionReasons : public ProgramFixture {
protected:
  void SetUp() override {
    writeServers(1, {1});
    // The version service on a loopback port nobody listens on: offline.
    writeSettings("[Provider]\r\nProviderWebService=https://127.0.0.1:1/\r\n"
                  "[UIMisc]\r\nLanguage=en\r\n");
    start();
    Options.Delete = false;
  }
  void TearDown() override {
    closeBoxesAndRunDeletes();
    if (QInputDialog *dialog = pauseDialog()) {
      dialog->reject();
    }
  }

  QueueTreeNode *importAndSelectOneCollection();

  // The text of the one box that comes up after the action.
  QString boxAfter(const std::function<void()> &act) {
    closeBoxesAndRunDeletes();
    act();
    spinUntil([] { return !shownMessageBoxes().isEmpty(); }, 15000);
    return shownMessageBoxes().isEmpty() ? QString() : shownMessageBoxes().first()->text();
  }
};

TEST_F(ActionReasons, VersionCheckWhileOfflineSaysWhy) {
  const QString text = boxAfter([this] { action("mtb_newversion_button")->trigger(); });
  const QString lead = FormatText(LangText(LangConst::main_version_failed), {QString()});
  EXPECT_TRUE(text.startsWith(lead)) << qPrintable(text);
  EXPECT_GT(text.size(), lead.size()) << "the reason is named";
  EXPECT_EQ(action("mtb_newversion_button")->text(), LangText(LangConst::str_version));
}

TEST_F(ActionReasons, PauseForTextThatIsNoDurationIsAskedAgain) {
  QMenu *menu = action("mtb_pausefor_button")->menu();
  ASSERT_NE(menu, nullptr);
  QAction *custom = menu->findChild<QAction *>(QStringLiteral("pauseforCustom1"));
  ASSERT_NE(custom, nullptr);
  const int items = int(menu->actions().size());
  custom->trigger();
  ASSERT_TRUE(spinUntil([] { return pauseDialog() != nullptr; }, 5000));
  for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("1.5h"), QString()}) {
    SCOPED_TRACE(typed.toStdString());
    QInputDialog *asked = pauseDialog();
    ASSERT_NE(asked, nullptr);
    asked->setTextValue(typed);
    asked->accept();
    ASSERT_TRUE(
        spinUntil([asked] { return pauseDialog() != nullptr && pauseDialog() != asked; }, 5000))
        << "asked again";
    EXPECT_TRUE(pauseDialog()->labelText().startsWith(
        FormatText(LangText(LangConst::str_pausefor_notaduration), {typed})))
        << qPrintable(pauseDialog()->labelText());
    EXPECT_EQ(pauseDialog()->textValue(), typed) << "the text typed is kept";
    EXPECT_EQ(menu->actions().size(), items);
    EXPECT_FALSE(runtime->mainTimer().Pause.TimedPauseActive);
  }
  QInputDialog *last = pauseDialog();
  last->setTextValue(QStringLiteral("30"));
  last->accept();
  EXPECT_TRUE(spinUntil([] { return pauseDialog() == nullptr; }, 5000));
  EXPECT_TRUE(runtime->mainTimer().Pause.TimedPauseActive);
  EXPECT_EQ(menu->actions().size(), items + 1);
}

// One collection of a video with no RAR set, imported and selected in the
// queue.
QueueTreeNode *ActionReasons::importAndSelectOneCollection() {
  testsupport::GeneratedPosting posting;
  posting.seed = 9;
  posting.fileSize = 100000;
  posting.partSize = 50000;
  posting.name = "holiday.mkv";
  const QString nzb = home.filePath("holiday.nzb");
  QFile file(nzb);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      QByteArray::fromStdString(testsupport::generatedNzb({posting}, "alt.binaries.zendrik.test")));
  file.close();
  runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QString());
  QueueModel &queue = runtime->engine().queue();
  if (!spinUntil([&] { return queue.collectionCount() == 1; }, 10000)) {
    return nullptr;
  }
  DownTree *tree = window->queueView()->tree();
  const QModelIndex row = tree->model()->index(0, 0);
  tree->selectionModel()->select(row,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree->setCurrentIndex(row);
  return queue.collection(0);
}

// Whether a box with that text shows within the time.
bool boxShown(const QString &expected) {
  return spinUntil(
      [&] {
        for (QMessageBox *box : shownMessageBoxes()) {
          if (box->text() == expected) {
            return true;
          }
        }
        return false;
      },
      15000);
}

TEST_F(ActionReasons, PlayOnACollectionWithNoRarSetSaysWhy) {
  QueueTreeNode *collection = importAndSelectOneCollection();
  ASSERT_NE(collection, nullptr);
  QueueModel &queue = runtime->engine().queue();
  QAction *play = window->queueView()->action(QStringLiteral("dq_playbutton"));
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->isEnabled());
  // The import's own notice (a posting without PAR2 files) may come up
  // meanwhile: the play's box is the one looked for among those shown.
  closeBoxesAndRunDeletes();
  play->trigger();
  EXPECT_TRUE(boxShown(FormatText(LangText(LangConst::play_no_rarset), {collection->Name})));
  EXPECT_FALSE(collection->NZBPlay);
  EXPECT_FALSE(queue.NZBPlayActive);
}

// Open -> Download folder or Unrar folder of a collection whose folder is
// not there (not made yet, or removed) names the folder in a box.
TEST_F(ActionReasons, OpenAFolderThatDoesNotExistSaysWhy) {
  QueueTreeNode *collection = importAndSelectOneCollection();
  ASSERT_NE(collection, nullptr);
  collection->DownloadDir = home.filePath("gone/download");
  collection->UnrarDir = home.filePath("gone/unrar");
  const struct {
    const char *item;
    QString folder;
  } cases[] = {{"dq_opendownfoldmenuitem", collection->DownloadDir},
               {"dq_openunrarfoldmenuitem", collection->UnrarDir}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.item);
    closeBoxesAndRunDeletes();
    QAction *open = window->queueView()->action(QString::fromLatin1(c.item));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    EXPECT_TRUE(boxShown(LangText(LangConst::explorer_folder_missing).arg(c.folder)));
  }
}

TEST_F(ActionReasons, CompactDatabaseSaysWhenItIsDoneAndWhenItFails) {
  action("mtb_stats_button")->trigger();
  ASSERT_EQ(shownStatsWindows().size(), 1);
  QWidget *form = shownStatsWindows().first();
  QAction *compact =
      form->findChild<QAction *>(QStringLiteral("dh_functions_Compactdatabase_menuitem"));
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(boxAfter([compact] { compact->trigger(); }), LangText(LangConst::stats_compact_done));

  // A history file that is no database cannot be compacted: said so.
  const QString history = misc() + '/' + StatsRecorder::DownloadHistoryFile;
  QFile::remove(history);
  QDir().mkpath(history); // a folder where the file should be
  EXPECT_EQ(boxAfter([compact] { compact->trigger(); }), LangText(LangConst::stats_compact_failed));
  QDir(history).removeRecursively();
  form->close();
}

} // namespace
