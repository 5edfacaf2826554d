// XPAT rows written as an NZB and read back by the import's reader.
#include "newsgroups/XpatExport.h"

#include "engine/nzb/NzbExport.h"
#include "engine/nzb/NzbReader.h"
#include "foundation/Options.h"
#include "newsgroups/XpatResultModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Overview lines for parts 1, 3, 4 and 6 of a six-part post merge into one result row, which is
// exported as an NZB file and parsed again by NzbReader. The raw XML must still name the total of
// six and the group. The parsed document must hold one file with just the four found segments,
// each under its own part number and message id.
TEST(XpatExport, MissingPartsAreLeftOutAndTheCounterNamesTheTotal) {
  TOptions options;
  XpatResultModel rows(nullptr, options);
  for (int p : {1, 3, 4, 6}) {
    ASSERT_TRUE(rows.addOverviewLine(QStringLiteral("1\tshow.mkv (%1/6)\tme@x\tTue, 15 Dec 2026 "
                                                    "10:00:00 +0000\t<p%1@x>\t\t%2\t1")
                                         .arg(p)
                                         .arg(100 * p),
                                     QStringLiteral("alt.test")));
  }
  QList<TNzbExportEntry> entries = XpatExportEntries({rows.row(0)});
  QTemporaryDir dir;
  const QString path = dir.filePath("x.nzb");
  QString error;
  ASSERT_TRUE(NzbExport::ExportEntries(entries, path, &error)) << qPrintable(error);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray xml = file.readAll();
  EXPECT_TRUE(xml.contains("show.mkv (1/6)")) << xml.constData();
  EXPECT_TRUE(xml.contains("alt.test"));
  TNzbDocument doc;
  ASSERT_TRUE(NzbReader::readData(xml, doc, &error)) << qPrintable(error);
  ASSERT_EQ(doc.Files.size(), 1);
  const TNzbFileEntry &f = doc.Files.first();
  EXPECT_EQ(f.Poster, QStringLiteral("me@x"));
  QList<qint32> numbers;
  QList<QByteArray> ids;
  for (const TNzbSegment &s : f.Segments) {
    numbers << s.Number;
    ids << s.MessageId;
  }
  EXPECT_EQ(numbers, (QList<qint32>{1, 3, 4, 6}));
  EXPECT_EQ(ids, (QList<QByteArray>{"p1@x", "p3@x", "p4@x", "p6@x"}));
  // Index 2 counts the segments kept, not the parts: with part 2 left out it is part 4, whose line
  // gave 100 * 4 = 400 bytes.
  EXPECT_EQ(f.Segments.at(2).Bytes, 400);
}

} // namespace
