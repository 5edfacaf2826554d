// The queue's filter box: words typed into it hide and show rows at the run
// the window's filter timer makes, by file names or collection names,
// including or excluding; rows added later follow the last run.
#include "QueueViewFixture.h"
#include "foundation/ui/FilterLineEdit.h"

#include <QSignalSpy>

namespace {

class QueueFilterTest : public QueueViewFixture {
protected:
  // The visible rows, as "A" for a collection and "A1" for its second file.
  QString visibleRows() const {
    QString out;
    DownTree *tree = view->tree();
    for (int c = 0; c < model.collectionCount(); ++c) {
      QueueTreeNode *coll = model.collection(c);
      const QModelIndex ci = model.indexForNode(coll);
      if (tree->isRowHidden(ci.row(), ci.parent())) {
        continue;
      }
      out += coll->Name;
      for (int f = 0; f < coll->childCount(); ++f) {
        const QModelIndex fi = model.indexForNode(coll->child(f));
        if (!tree->isRowHidden(fi.row(), fi.parent())) {
          out += QString::number(f);
        }
      }
      out += QLatin1Char(' ');
    }
    return out.trimmed();
  }
  void run(int mode, const QString &text) {
    view->FilterMode = mode;
    view->filterEdit()->setText(text);
    view->OnFiltertimerTimer();
  }
};

TEST_F(QueueFilterTest, WordsAndModesChooseTheVisibleRows) {
  a->child(0)->Name = QStringLiteral("Holiday.SAMPLE.mkv");
  b->child(2)->Name = QStringLiteral("beach sample clip");
  struct Case {
    int mode;
    const char *text;
    const char *visible;
  };
  const Case cases[] = {
      {20, "", "A012 B012 C012"},
      {20, "   ", "A012 B012 C012"},  // blanks only: no words
      {20, "file1", "A1 B1 C1"},      // collections keep a visible file
      {20, "Sample holiday", "A0"},   // every word, any order and case
      {21, "sample", "A12 B01 C012"}, // excluded files
      {21, "file", "A0 B2"},          // collections without files go
      {23, "B", "B012"},              // collection names
      {24, "B", "A012 C012"},
      {23, "zzz", ""},
  };
  for (const Case &k : cases) {
    run(k.mode, QString::fromLatin1(k.text));
    EXPECT_EQ(visibleRows(), QString::fromLatin1(k.visible)) << k.mode << " '" << k.text << "'";
  }
  options.CaseInsensitiveSubjectfilters = false;
  run(20, "sample");
  EXPECT_EQ(visibleRows(), "B2");
}

TEST_F(QueueFilterTest, TypingAsksForARunAndDoubleClickShowsAll) {
  QSignalSpy changes(view.get(), &DownloadQueueView::filterChanged);
  view->filterEdit()->setText("file2");
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(visibleRows(), "A012 B012 C012"); // nothing until the run
  view->OnFiltertimerTimer();
  EXPECT_EQ(visibleRows(), "A2 B2 C2");
  EXPECT_EQ(view->QueueFilterWords, QStringList{"file2"});

  // The toggle moves through the four modes (any other goes to 20) and asks
  // for a new run.
  const int modes[] = {21, 23, 24, 20};
  for (int mode : modes) {
    view->dq_filtertoggleClick();
    EXPECT_EQ(view->FilterMode, mode);
  }
  EXPECT_EQ(changes.count(), 5);
  view->FilterMode = 22;
  view->dq_filtertoggleClick();
  EXPECT_EQ(view->FilterMode, 20);
  view->OnFiltertimerTimer();

  // A collection added later follows the words of the last run.
  QueueTreeNode *d = queuetest::addCollection(model, QStringLiteral("D"), 3, 4);
  view->tree()->expandAll();
  Q_UNUSED(d);
  EXPECT_EQ(visibleRows(), "A2 B2 C2 D2");

  view->downtoolfiltereditDblClick();
  EXPECT_TRUE(view->filterEdit()->text().isEmpty());
  view->OnFiltertimerTimer();
  EXPECT_EQ(visibleRows(), "A012 B012 C012 D012");
}

} // namespace
