// The roles every search tab answers from its table of columns: each column's
// text, sort key and alignment, the subject, the row colours of a collection
// and of a single post, and no value for a column beyond the table or a role
// the table does not answer (the tab's icons and hints).
#include "search/ui/ResultColumns.h"

#include <gtest/gtest.h>

namespace {

struct TRecord {
  QString Subject = QStringLiteral("Some.Release");
  QString SizeText = QStringLiteral("1.5 GB");
  qint64 Size = 1'500'000'000;
  int Files = 12;
  QString AgeText = QStringLiteral("3 d");
  int AgeMinutes = 4320;
  QString Poster = QStringLiteral("poster@example.invalid");
  QString Group = QStringLiteral("alt.binaries.test");
  float Percent = 99.5f;
  bool Incomplete = false;
};

namespace Col = ResultColumns;

const ResultColumn<TRecord> Columns[] = {
    Col::subject<TRecord>(),
    Col::size<TRecord>(),
    Col::files<TRecord>(),
    Col::age<TRecord>([](const TRecord &r) -> QVariant { return r.AgeMinutes; }),
    Col::poster<TRecord>(),
    Col::group<TRecord>(),
    Col::percent<TRecord>(),
    Col::iconOnly<TRecord>(),
};

struct TColumnCase {
  int column;
  QVariant text;
  QVariant sortKey;
  QVariant alignment;
};

TEST(ResultColumns, EachColumnGivesItsTextSortKeyAndAlignment) {
  const TRecord r;
  const QVariant none;
  const TColumnCase cases[] = {
      {0, QStringLiteral("Some.Release"), QStringLiteral("Some.Release"), none},
      {1, QStringLiteral("1.5 GB"), 1.5e9, Col::Right},
      {2, QStringLiteral("12"), 12, Col::Centre},
      {3, QStringLiteral("3 d"), 4320, Col::Right},
      {4, QStringLiteral("poster@example.invalid"), QStringLiteral("poster@example.invalid"), none},
      {5, QStringLiteral("alt.binaries.test"), QStringLiteral("alt.binaries.test"), none},
      {6, QStringLiteral("99.5"), 99.5, Col::Centre},
      {7, QString(), 0, Col::Centre},
      // Beyond the table: an empty text, a sort key of 0, no alignment.
      {8, QString(), 0, none},
      {-1, QString(), 0, none},
  };
  for (const TColumnCase &c : cases) {
    EXPECT_EQ(columnData<TRecord>(r, Columns, c.column, Qt::DisplayRole, true), c.text) << c.column;
    EXPECT_EQ(columnData<TRecord>(r, Columns, c.column, SearchResultModel::SortRole, true),
              c.sortKey)
        << c.column;
    EXPECT_EQ(columnData<TRecord>(r, Columns, c.column, Qt::TextAlignmentRole, true), c.alignment)
        << c.column;
    EXPECT_EQ(columnData<TRecord>(r, Columns, c.column, SearchResultModel::SubjectRole, true),
              QVariant(r.Subject))
        << c.column;
  }
}

TEST(ResultColumns, RowColoursFollowTheRowsClassAndTheTabsIconsAndHintsAreLeftToIt) {
  TRecord r;
  for (const bool incomplete : {false, true}) {
    r.Incomplete = incomplete;
    for (const bool collection : {false, true}) {
      for (const int role : {int(Qt::BackgroundRole), int(Qt::ForegroundRole)}) {
        EXPECT_EQ(columnData<TRecord>(r, Columns, 0, role, collection),
                  SearchTabControls::rowColour(incomplete, collection, role))
            << incomplete << collection << role;
      }
    }
  }
  for (const int role : {int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::EditRole)}) {
    EXPECT_FALSE(columnData<TRecord>(r, Columns, 0, role, true).isValid()) << role;
  }
}

} // namespace
