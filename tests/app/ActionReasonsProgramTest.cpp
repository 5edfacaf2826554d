// More actions of the running window that cannot do what they are asked,
// each saying why in a box: Version? with the version service out of reach,
// Pause for -> Custom with text that is no number of minutes (asked again,
// the text kept), Play on a collection with no RAR set, and Compact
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

TEST_F(ActionReasons, PlayOnACollectionWithNoRarSetSaysWhy) {
  testsupport::GeneratedPosting posting;
  posting.seed = 9;
  posting.fileSize = 100000;
  posting.partSize = 50000;
  posting.name = "holiday.mkv"; // a video, but no RAR set to play it from
  const QString nzb = home.filePath("holiday.nzb");
  QFile file(nzb);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      QByteArray::fromStdString(testsupport::generatedNzb({posting}, "alt.binaries.zendrik.test")));
  file.close();
  runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QString());
  QueueModel &queue = runtime->engine().queue();
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 1; }, 10000));
  QueueTreeNode *collection = queue.collection(0);

  DownTree *tree = window->queueView()->tree();
  const QModelIndex row = tree->model()->index(0, 0);
  tree->selectionModel()->select(row,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree->setCurrentIndex(row);
  QAction *play = window->queueView()->action(QStringLiteral("dq_playbutton"));
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->isEnabled());
  // The import's own notice (a posting without PAR2 files) may come up
  // meanwhile: the play's box is the one looked for among those shown.
  closeBoxesAndRunDeletes();
  play->trigger();
  const QString expected = FormatText(LangText(LangConst::play_no_rarset), {collection->Name});
  EXPECT_TRUE(spinUntil(
      [&] {
        for (QMessageBox *box : shownMessageBoxes()) {
          if (box->text() == expected) {
            return true;
          }
        }
        return false;
      },
      15000));
  EXPECT_FALSE(collection->NZBPlay);
  EXPECT_FALSE(queue.NZBPlayActive);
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
