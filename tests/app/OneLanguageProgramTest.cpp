// The running program speaks one language: in English and in German it
// fetches a RAR set from the loopback news server with one volume missing,
// repairs it with par2 and extracts it, puts up a warning, the delete
// question and a refused Pause for; then no text of the window (every
// widget, menu, header and queue cell), of the windows its buttons open or
// of its boxes holds a word of the other language, and the log is written
// in English throughout (the worker threads write it so).
#include "Lexicon.h"
#include "ProgramFixture.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/ThreadRowsModel.h"
#include "foundation/DisplayFormats.h"
#include "foundation/LanguageManager.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/RarFixtures.h"
#include "support/RarWriter.h"
#include "support/SamplePosting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <set>

namespace {

using lexicon::collectTexts;
using lexicon::foreignWords;

class OneLanguageProgram : public ProgramFixture,
                           public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    const QString staging = home.filePath("staging");
    QDir().mkpath(staging);
    m_text = RarFixtureNoise(160'000, 11);
    const QStringList volumes = RarWriter::write(
        staging + "/notes", {{"notes.txt", m_text}},
        RarSetOptions(RarFixtureOptions::Format::Rar4, RarFixtureOptions::Naming::PartN, 40'000));
    ASSERT_EQ(volumes.size(), 4);
    // Recovery enough to make one volume again.
    m_posting = std::make_unique<SamplePosting>(
        home.filePath("posting"), ReadyFilesLayout("notes", volumes, {"-r40", "-n2", "-s4096"}));
    QString error;
    ASSERT_TRUE(m_posting->build(&error)) << qPrintable(error);
    if (!m_posting->hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    m_server.addSpool(m_posting->spoolFolder());
    m_server.addFault(QStringLiteral("missing id=file.2.1@zendrik.test")); // volume 2 never comes
    ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
    writeServers(m_server.port(), {2});
    writeSettings("[UIMisc]\r\nLanguage=" + QByteArray(GetParam()) + "\r\n");
    LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
    start();
  }
  void TearDown() override {
    closeWindows();
    if (window) {
      window->ChangeLanguage(QStringLiteral("en"), nullptr); // the next tests' texts
    }
    LanguageManager.setProgramFolder(QString());
  }
  void closeWindows() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible() && !qobject_cast<QMenu *>(w)) {
        w->close();
      }
    }
  }

  bool german() const { return QByteArray(GetParam()) == "de"; }
  QueueModel &queue() { return runtime->engine().queue(); }

  void selectRow(int row) {
    DownTree *tree = window->queueView()->tree();
    const QModelIndex index = tree->model()->index(row, 0);
    tree->selectionModel()->select(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->setCurrentIndex(index);
  }

  // The texts of every visible top-level window but the main window.
  void collectOpenWindows(const QString &when) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible() && !qobject_cast<QMenu *>(w)) {
        collectTexts(w, when + " " + w->metaObject()->className(), m_texts);
      }
    }
  }

  QByteArray m_text;
  std::unique_ptr<SamplePosting> m_posting;
  NewsServerProcess m_server;
  QStringList m_texts;
};

TEST_P(OneLanguageProgram, WindowDialogsAndLogKeepToOneLanguage) {
  ASSERT_EQ(Options.Language, QString::fromLatin1(GetParam()));
  // The download: one volume missing, repaired, extracted.
  Options.Delete = true; // the delete question comes up below
  runtime->engine().importEntry()->QueueOneNzb(m_posting->nzbPath(), QString(), QString());
  ASSERT_TRUE(spinUntil([&] { return queue().collectionCount() == 1; }, 10000));
  action("mtb_connect_button")->trigger();
  const QString extracted = downloads() + "/notes/notes.txt";
  ASSERT_TRUE(spinUntil(
      [&] {
        const QString found = findFile(downloads(), "notes.txt");
        QFile file(found);
        return !found.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll() == m_text;
      },
      90000))
      << qPrintable(todaysLog(home.dataFolder()));
  spinUntil([&] { return queue().collectionCount() == 0; }, 10000);
  // The repaired set's row in the PAR2 list is among the texts.
  const QAbstractItemView *par2 = window->findChild<QAbstractItemView *>("par2tree");
  ASSERT_NE(par2, nullptr);
  EXPECT_GT(par2->model()->rowCount(), 0) << "the set stays listed";
  collectTexts(window, "after the download", m_texts);
  // The connection list writes its speeds with the status bar's decimal
  // separator (a German user's comma).
  ProgramFormatSettings.DecimalSeparator = german() ? QStringLiteral(",") : QStringLiteral(".");
  const QAbstractItemView *threads = window->findChild<QAbstractItemView *>("threadtree");
  ASSERT_NE(threads, nullptr);
  ASSERT_GT(threads->model()->rowCount(), 0);
  for (int r = 0; r < threads->model()->rowCount(); ++r) {
    const QString speed = threads->model()->index(r, ThreadRowsModel::ColStatus).data().toString();
    EXPECT_TRUE(speed.isEmpty() || speed.contains(ProgramFormatSettings.DecimalSeparator))
        << qPrintable(speed);
  }
  InitProgramFormatSettings();

  // A warning: Play on a collection that holds no RAR set.
  testsupport::GeneratedPosting video;
  video.seed = 12;
  video.fileSize = 100'000;
  video.partSize = 50'000;
  video.name = "holiday.mkv";
  const QString nzb = home.filePath("holiday.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, {video}));
  action("mtb_connect_button")->trigger(); // not fetched meanwhile
  runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QString());
  ASSERT_TRUE(spinUntil([&] { return queue().collectionCount() == 1; }, 10000));
  selectRow(0);
  window->queueView()->action(QStringLiteral("dq_playbutton"))->trigger();
  ASSERT_TRUE(spinUntil(
      [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
          if (w->objectName() == QLatin1String("DeferredWarningDialog") && w->isVisible()) {
            return true;
          }
        }
        return false;
      },
      5000));
  collectTexts(window, "with the collection queued", m_texts);
  collectOpenWindows("the warning:");
  closeWindows();

  // The delete question (a modal box of its own).
  bool asked = false;
  QTimer::singleShot(100, [this, &asked] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      asked = true;
      collectTexts(box, "the delete question", m_texts);
      box->button(QMessageBox::Yes)->click();
    }
  });
  selectRow(0);
  window->queueView()->action(QStringLiteral("DQ_deletemenuitem"))->trigger();
  EXPECT_TRUE(asked);

  // A refused Pause for.
  window->pauseforCustom1Click();
  QTest::qWait(50);
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *dialog = qobject_cast<QInputDialog *>(w); dialog && dialog->isVisible()) {
      dialog->setTextValue(QStringLiteral("abc"));
      dialog->accept();
    }
  }
  QTest::qWait(50);
  collectOpenWindows("Pause for asked again:");
  closeWindows();

  // The windows of the toolbar's buttons.
  for (const char *button :
       {"mtb_setup_button", "mtb_stats_button", "mtb_about_button", "mtb_rss_button"}) {
    action(button)->trigger();
    QTest::qWait(100);
    collectOpenWindows(QString::fromLatin1(button));
    closeWindows();
  }

  QStringList foreign;
  for (const QString &text : std::as_const(m_texts)) {
    const QString shown = text.section(QStringLiteral("]: "), 1);
    if (const QStringList words = foreignWords(shown, german()); !words.isEmpty()) {
      foreign << text + "  <" + words.join(',') + '>';
    }
  }
  foreign.removeDuplicates();
  EXPECT_TRUE(foreign.isEmpty()) << foreign.size() << " texts of the other language:\n"
                                 << qPrintable(foreign.join('\n'));
  EXPECT_GT(m_texts.size(), 500) << "the walk reached the windows";

  // The log: English in both languages.
  QStringList germanLines;
  for (const QString &line : todaysLog(home.dataFolder()).split('\n')) {
    if (!foreignWords(line, false).isEmpty()) {
      germanLines << line;
    }
  }
  EXPECT_TRUE(germanLines.isEmpty()) << qPrintable(germanLines.join('\n'));
  EXPECT_TRUE(todaysLog(home.dataFolder()).contains("Repairing "))
      << "the missing volume was made again by the repair";
}

INSTANTIATE_TEST_SUITE_P(Languages, OneLanguageProgram, ::testing::Values("en", "de"));

} // namespace
