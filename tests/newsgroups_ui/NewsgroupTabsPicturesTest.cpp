// Pictures of the Newsgroups and XPAT tabs with rows in every state, in
// English and German: <build>/screenshots/newsgroups_tab_<lang> and
// xpat_tab_<lang>. Each text comes from the language files.
#include "BuildPaths.h"
#include "NewsgroupTabsOnModels.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/FilterTimer.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/XpatResultModel.h"
#include "newsgroups/XpatSearch.h"
#include "newsgroups/ui/NewsgroupsTab.h"
#include "newsgroups/ui/XpatTab.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Each test builds a tab on rows made by hand, shows it, saves a picture named after the language
// and counts its colours to catch an empty one. The language is program-wide state, so SetUp loads
// it before a tab exists and TearDown puts English back for the tests that follow. The queue,
// search and filter timer come from XpatSearchParts, while the list models belong to each test.
// The German run also compares a few texts, which shows that the language files were really used.
void useLanguage(const char *code) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  LanguageManager.LoadLanguage(QString::fromLatin1(code));
  LoadLangConsts(LanguageManager);
}

// An empty result means the hook applied the language without complaint. A window with no hook
// gives a text as well, so it fails the check instead of passing unnoticed.
QString languageErrors(QWidget *window) {
  const auto hooks = window->findChildren<LanguageHook *>();
  return hooks.isEmpty() ? QStringLiteral("no language hook") : hooks.first()->apply();
}

// Subject and part number go into the message id as well as the counter, so each part of each post
// gets an id of its own.
QString line(const QString &subject, int part, int total, qint64 bytes, const char *date) {
  return QStringLiteral("1\t%1 (%2/%3)\tposter@example.invalid\t%4\t<%1.%2@x>\t\t%5\t1")
      .arg(subject)
      .arg(part)
      .arg(total)
      .arg(QString::fromLatin1(date))
      .arg(bytes);
}

class NewsgroupTabsPictures : public ::testing::TestWithParam<const char *>,
                              protected XpatSearchParts {
protected:
  void SetUp() override {
    useLanguage(GetParam());
    // Fixed colours, filled in before any tab is built, keep the pictures independent of the skin
    // an earlier test may have left.
    FillSkinColors(SkinColors, QStringLiteral("default"), Qt::white, Qt::black, Qt::gray);
  }
  void TearDown() override { useLanguage("en"); }
};

TEST_P(NewsgroupTabsPictures, NewsgroupList) {
  GroupListModel groups;
  groups.setGroups({{false, QStringLiteral("alt.binaries.boneless"), 912'004'511, true},
                    {true, QStringLiteral("alt.binaries.movies"), 48'112'092, true},
                    {true, QStringLiteral("alt.binaries.multimedia"), 3'554'870, true},
                    {false, QStringLiteral("alt.binaries.sounds.mp3"), 201'334, false},
                    {false, QStringLiteral("comp.lang.c++"), 12'044, true}});
  NewsgroupsTab tab(groups, filter, true);
  // The count is written by hand, as the filter timer is not run in this test.
  tab.showStatus(QStringLiteral("5/5"));
  tab.resize(900, 300);
  EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
  tab.show();
  // Lets the event loop lay out and paint the window before it is grabbed.
  QTest::qWait(50);
  const QImage image = tab.grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("newsgroups_tab_") +
                                                     QString::fromLatin1(GetParam()))));
  EXPECT_GT(screenshots::colourCount(image), 20);
  // Column 1 is the message count and column 2 a yes or no value, so a header, a cell and a button
  // are each checked for translation.
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(tab.fetchButton()->text(), QStringLiteral("Holen"));
    EXPECT_EQ(tab.groupstree()->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Anzahl der Nachrichten"));
    EXPECT_EQ(tab.groupstree()->model()->index(0, 2).data().toString(), QStringLiteral("Ja"));
  }
}

TEST_P(NewsgroupTabsPictures, XpatResults) {
  XpatResultModel rows(&queue, options);
  const char *date = "Tue, 15 Dec 2026 10:00:00 +0000";
  // Four parts of four make row 0 complete. The single part 2 of 4 below makes row 1 incomplete,
  // and the one-part post is row 2.
  for (int p = 1; p <= 4; ++p) {
    rows.addOverviewLine(
        line(QStringLiteral("\"Holiday.Movie.2026.part01.rar\" yEnc"), p, 4, 740'000, date),
        QStringLiteral("alt.binaries.movies"));
  }
  rows.addOverviewLine(
      line(QStringLiteral("\"Holiday.Movie.2026.part02.rar\" yEnc"), 2, 4, 740'000, date),
      QStringLiteral("alt.binaries.movies"));
  rows.addOverviewLine(line(QStringLiteral("\"Holiday.Movie.2026.nfo\" yEnc"), 1, 1, 4'200, date),
                       QStringLiteral("alt.binaries.movies"));
  // The states are set directly on the rows, with no file in the queue behind them. Queued,
  // downloading and at 45 gives "45%" for row 0, and row 2 reads "Downloaded" from its history
  // mark.
  rows.row(0)->InQueue = true;
  rows.row(0)->Downloaded = true;
  rows.row(0)->Percent = 45;
  rows.row(2)->DownloadedBefore = true;
  // The favourites hang on rows, which is declared before the tab. The tab is therefore destroyed
  // first, while both are still there.
  FavouriteGroups &favourites = *new FavouriteGroups(&rows);
  favourites.add(QStringLiteral("alt.binaries.movies"));
  favourites.setChecked(QStringLiteral("alt.binaries.movies"), true);
  XpatTab tab(rows, favourites, search, filter, options);
  // Opens the group panel on the left, which is otherwise hidden, so the checked favourite is in
  // the picture too.
  tab.groupButton()->setChecked(true);
  tab.resize(1100, 320);
  EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
  tab.show();
  QTest::qWait(50);
  const QImage image = tab.grab().toImage();
  ASSERT_TRUE(image.save(
      screenshots::screenshotPath(QStringLiteral("xpat_tab_") + QString::fromLatin1(GetParam()))));
  EXPECT_GT(screenshots::colourCount(image), 40);
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(tab.searchButton()->text(), QStringLiteral("Suchen"));
    EXPECT_EQ(tab.xptree()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Betreff"));
  }
}

// The value is both the language code to load and the ending of the picture's name, so the two
// runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Languages, NewsgroupTabsPictures, ::testing::Values("en", "de"));

} // namespace
