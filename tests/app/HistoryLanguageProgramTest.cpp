// The download history speaks the window's language: the program fetches a
// file with one part the news server never has and no PAR2 set to make it
// again, and the statistics window's history shows the entry's "incomplete"
// and its missing parts in the loaded language, in English and in German,
// and in the other one after a change of language while the window is open.
// The entry is kept in English, as the log writes it.
#include "Lexicon.h"
#include "ProgramFixture.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "foundation/LanguageManager.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "stats/DownloadHistory.h"
#include "stats/StatsRecorder.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

struct HistoryCase {
  const char *language;
  const char *shown;      // the entry in the language's words
  const char *otherCode;  // the language changed to with the window open
  const char *otherShown; // the entry then
};

class HistoryInWindowLanguage : public ProgramFixture,
                                public ::testing::WithParamInterface<HistoryCase> {
protected:
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible()) {
        w->close();
      }
    }
    if (window) {
      window->ChangeLanguage(QStringLiteral("en"), nullptr); // the next tests' texts
    }
    LanguageManager.setProgramFolder(QString());
  }

  QWidget *statsWindow() const {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *w) {
      return w->objectName() == QLatin1String("StatsForm") && w->isVisible();
    });
    return found == windows.cend() ? nullptr : *found;
  }
};

TEST_P(HistoryInWindowLanguage, AnIncompleteDownloadsEntryIsShownInTheWindowsLanguage) {
  const HistoryCase c = GetParam();
  const testsupport::GeneratedPosting clip{21, 150'000, 50'000, "clip.mkv"}; // three parts
  const QString nzb = home.filePath("clip.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, {clip}));
  NewsServerProcess server;
  server.addFault(QStringLiteral("missing id=%1").arg(QString::fromStdString(clip.messageId(2))));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings("[UIMisc]\r\nLanguage=" + QByteArray(c.language) + "\r\n");
  LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
  start();
  ASSERT_EQ(Options.Language, QString::fromLatin1(c.language));

  runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QString());
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000));
  action("mtb_connect_button")->trigger();
  const DownloadHistory history(misc() + "/" + StatsRecorder::DownloadHistoryFile);
  ASSERT_TRUE(spinUntil(
      [&] {
        // The posting has no PAR2 data: the question about it is answered
        // Ignore.
        for (CollectionQuestionBox *box : window->findChildren<CollectionQuestionBox *>()) {
          if (box->isVisible()) {
            box->button(QMessageBox::Ignore)->click();
          }
        }
        try {
          return history.count() == 1;
        } catch (...) {
          return false; // not made yet
        }
      },
      60000))
      << qPrintable(todaysLog(home.dataFolder()));
  // Kept in English, as the log writes it.
  const QString kept = QStringLiteral("clip - incomplete: clip.mkv (1 of 3 parts missing)");
  EXPECT_EQ(history.page(0, 10).value(0).Name, kept);

  action("mtb_stats_button")->trigger();
  ASSERT_TRUE(spinUntil([&] { return statsWindow() != nullptr; }, 10000));
  QWidget *stats = statsWindow();
  auto *tree = stats->findChild<QTreeWidget *>(QStringLiteral("dhtree"));
  auto *browse = stats->findChild<QToolButton *>(QStringLiteral("dh_browse_button"));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(browse, nullptr);
  browse->click();
  ASSERT_TRUE(spinUntil([&] { return tree->topLevelItemCount() == 1; }, 10000));
  const bool german = QByteArray(c.language) == "de";
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(c.shown));
  EXPECT_TRUE(lexicon::foreignWords(tree->topLevelItem(0)->text(0), german).isEmpty());

  // The other language, the window still open: the shown entry follows.
  window->ChangeLanguage(QString::fromLatin1(c.otherCode), nullptr);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(c.otherShown));
  browse->click();
  ASSERT_TRUE(spinUntil([&] { return tree->topLevelItemCount() == 1; }, 10000));
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(c.otherShown));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HistoryInWindowLanguage,
    ::testing::Values(HistoryCase{"de", "clip - unvollständig: clip.mkv (1 von 3 Teilen fehlen)",
                                  "en", "clip - incomplete: clip.mkv (1 of 3 parts missing)"},
                      HistoryCase{"en", "clip - incomplete: clip.mkv (1 of 3 parts missing)", "de",
                                  "clip - unvollständig: clip.mkv (1 von 3 Teilen fehlen)"}),
    [](const ::testing::TestParamInfo<HistoryCase> &info) {
      return std::string(info.param.language);
    });

} // namespace
