// The global search dialog over search boxes of its own: what Search and
// Fill do with ticked, unticked, hidden and busy services; its pictures go to
// <build>/screenshots.
#include "search/ui/TGlobalsearch.h"

#include "SearchTabFixture.h"
#include "search/ui/SearchBoxTarget.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

// Checks which search boxes the global search dialog fills and which Search buttons it presses,
// without a real search tab. Five pairs of a combo box and a button take the place of the
// services, each wrapped in a SearchBoxTarget. open() describes them to the dialog through
// callbacks and a pointer into tabs, so a test sets made, shown and ticked first, runs Search or
// Fill, and then reads the same entries. The history of queries passes through Options.
class GlobalsearchDialog : public SearchTabFixture {
protected:
  // Service i: a search box whose Search button counts its clicks.
  struct Tab {
    QComboBox box;
    QPushButton button;
    // Members are initialised in the order they are declared, so box and button must stay above
    // target, which takes their addresses.
    SearchBoxTarget target{&box, &button};
    int searches = 0;
    bool made = false;
    bool shown = true;
    bool ticked = true;
  };
  void SetUp() override {
    SearchTabFixture::SetUp();
    for (auto &t : tabs) {
      t.box.setEditable(true);
      // The lambda refers to the array element itself, which lives as long as the fixture, and not
      // to the loop variable.
      QObject::connect(&t.button, &QPushButton::clicked, [&t] { ++t.searches; });
    }
  }
  TGlobalsearch *open() {
    QList<GlobalSearchService> services;
    const char *names[] = {"nzbsearch", "binsearch", "nzbindex", "nzbclub", "NZBKing"};
    for (int i = 0; i < 5; ++i) {
      Tab &t = tabs[i];
      GlobalSearchService s;
      s.CheckName = QString::fromLatin1(names[i]);
      s.Caption = s.CheckName;
      s.Ticked = &t.ticked;
      s.Shown = [&t] { return t.shown; };
      // Null tells the dialog that the service has no window yet; Make then sets the flag, which
      // shows the test that one was asked for.
      s.Existing = [&t]() -> SearchTarget * { return t.made ? &t.target : nullptr; };
      s.Make = [&t]() -> SearchTarget * {
        t.made = true;
        return &t.target;
      };
      services << s;
    }
    return new TGlobalsearch(services, Options, nullptr);
  }
  Tab tabs[5];
};

TEST_F(GlobalsearchDialog, SearchSkipsUntickedHiddenAndBusyServices) {
  tabs[0].made = true;
  tabs[1].ticked = false;
  tabs[2].shown = false; // no window is made for it
  tabs[3].made = true;
  // A disabled Search button is how a target looks while its request runs.
  tabs[3].button.setEnabled(false); // busy
  Options.GlobalSearchHistoryLimit = 2;
  Options.GSsearchstrings = QStringLiteral("b|c");
  TGlobalsearch *dialog = open();
  EXPECT_FALSE(dialog->checkBox(QStringLiteral("nzbindex"))->isEnabled());
  dialog->queryBox()->setEditText(QStringLiteral("new words "));
  dialog->searchbuttonClick();
  EXPECT_EQ(tabs[0].searches, 1);
  EXPECT_EQ(tabs[0].box.currentText(), "new words ");
  // An unticked service still gets its window, but neither words nor a search; only the hidden one
  // is not made at all.
  EXPECT_TRUE(tabs[1].made);
  EXPECT_EQ(tabs[1].searches, 0);
  EXPECT_TRUE(tabs[1].box.currentText().isEmpty());
  EXPECT_FALSE(tabs[2].made);
  EXPECT_EQ(tabs[3].searches, 0);
  EXPECT_EQ(tabs[3].box.currentText(), "new words "); // keeps the words for later
  EXPECT_EQ(tabs[4].searches, 1);                     // the last of the walk too
  // The new query goes to the front without its trailing space, and the limit of 2 pushes out "c".
  // The boxes get the text as typed.
  EXPECT_EQ(Options.GSsearchstrings, "new words|b");
  EXPECT_FALSE(tabs[1].ticked);
}

TEST_F(GlobalsearchDialog, BlankQueryFillsNothingButSearchStillStarts) {
  for (auto &t : tabs) {
    t.made = true;
    t.box.setEditText(QStringLiteral("old"));
  }
  TGlobalsearch *dialog = open();
  dialog->queryBox()->setEditText(QStringLiteral("   "));
  dialog->searchbuttonClick();
  for (auto &t : tabs) {
    EXPECT_EQ(t.box.currentText(), "old");
    EXPECT_EQ(t.searches, 1);
  }
  // A blank query does not enter the history either.
  EXPECT_TRUE(Options.GSsearchstrings.isEmpty());
  dialog = open();
  dialog->queryBox()->setEditText(QStringLiteral("fill only"));
  dialog->fillbuttonClick();
  for (auto &t : tabs) {
    EXPECT_EQ(t.box.currentText(), "fill only");
    // Still the one search from the first dialog: Fill hands over the words and starts nothing.
    EXPECT_EQ(t.searches, 1);
  }
}

class GlobalsearchPictures : public GlobalsearchDialog,
                             public ::testing::WithParamInterface<const char *> {};

TEST_P(GlobalsearchPictures, Dialog) {
  // The language is set before open(), so that the dialog is built with its texts.
  useLanguage(GetParam());
  tabs[2].shown = false;
  Options.GSsearchstrings = QStringLiteral("ubuntu iso|debian");
  TGlobalsearch *dialog = open();
  EXPECT_TRUE(languageErrors(dialog).isEmpty()) << qPrintable(languageErrors(dialog));
  dialog->queryBox()->setEditText(QStringLiteral("ubuntu iso"));
  dialog->show();
  QTest::qWait(50);
  const QImage image = dialog->grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("globalsearch_") +
                                                     QString::fromLatin1(GetParam()))));
  EXPECT_GT(screenshots::colourCount(image), 10);
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Globale Suche"));
  }
  dialog->close();
  useLanguage("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, GlobalsearchPictures, ::testing::Values("en", "de"));

} // namespace
