// The line reader of the decoders, the encoding detection and the SFV reader,
// over memory and over a device through buffers of every size.
#include "foundation/BufferedStreamReader.h"

#include "BuildPaths.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Lines = std::vector<std::pair<QByteArray, qint64>>;

// Every line with its length, then the -1 at the end.
Lines readAllLines(TBufferedStreamReader &reader) {
  Lines lines;
  QByteArrayView line;
  for (;;) {
    const qint64 n = reader.ReadLn(line);
    lines.emplace_back(line.toByteArray(), n);
    if (n < 0) {
      return lines;
    }
  }
}

// The input in memory (no buffer size) or through a QBuffer device.
struct Input {
  Input(const QByteArray &bytes, qint64 bufferSize) : bytes(bytes) {
    if (bufferSize == 0) {
      reader = std::make_unique<TBufferedStreamReader>(QByteArrayView(this->bytes));
      return;
    }
    device.setBuffer(&this->bytes);
    device.open(QIODevice::ReadOnly);
    reader = std::make_unique<TBufferedStreamReader>(device, bufferSize);
  }
  QByteArray bytes;
  QBuffer device;
  std::unique_ptr<TBufferedStreamReader> reader;
};

// The lines as the rule gives them: split at LF, CRs dropped; a last piece
// after the final LF is a line only when it holds any byte (even a CR).
QList<QByteArray> expectedLines(const QByteArray &input) {
  QList<QByteArray> pieces = input.split('\n');
  if (pieces.last().isEmpty()) {
    pieces.removeLast();
  }
  for (QByteArray &piece : pieces) {
    piece.replace("\r", "");
  }
  return pieces;
}

QByteArray article() {
  QFile file(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/article-yenc.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(BufferedStreamReaderTest, LineRules) {
  struct Case {
    QByteArray input;
    Lines lines;
  };
  const Case cases[] = {
      {QByteArray("ab\r\ncd\n\nef"), {{"ab", 2}, {"cd", 2}, {"", 0}, {"ef", 2}, {"", -1}}},
      {QByteArray("a\rb\n"), {{"ab", 2}, {"", -1}}},
      {QByteArray(""), {{"", -1}}},
      {QByteArray("\n"), {{"", 0}, {"", -1}}},
      {QByteArray("\r"), {{"", 0}, {"", -1}}},
      {QByteArray("\r\r\r"), {{"", 0}, {"", -1}}},
      {QByteArray("x\n\r"), {{"x", 1}, {"", 0}, {"", -1}}},
      {QByteArray("a\n\rb\n\r"), {{"a", 1}, {"b", 1}, {"", 0}, {"", -1}}},
      {QByteArray("no end\r"), {{"no end", 6}, {"", -1}}},
      {QByteArray("\ra\r\rb\r\n"), {{"ab", 2}, {"", -1}}},
      {QByteArray("nul\0in\n", 7), {{QByteArray("nul\0in", 6), 6}, {"", -1}}},
  };
  for (const Case &c : cases) {
    for (const qint64 bufferSize : {0, 1, 2, 3, 61440}) {
      SCOPED_TRACE(c.input.toPercentEncoding().constData());
      SCOPED_TRACE(bufferSize);
      Input in(c.input, bufferSize);
      EXPECT_EQ(readAllLines(*in.reader), c.lines);
    }
  }
}

TEST(BufferedStreamReaderTest, LongLinesHaveNoLimitUnlessGivenOne) {
  const QByteArray longLine(100000, 'y');
  const QByteArray text = longLine + "\r\nnext\n" + longLine;
  for (const qint64 bufferSize : {0, 1000, 4096}) {
    SCOPED_TRACE(bufferSize);
    Input in(text, bufferSize);
    EXPECT_EQ(readAllLines(*in.reader),
              Lines({{longLine, 100000}, {"next", 4}, {longLine, 100000}, {"", -1}}));
  }
  // With a limit a device's over-long line gives its start, and the rest of
  // it never becomes a line of its own.
  const QByteArray cut = QByteArray(70000, 'c') + "tail 12345678\nshort\r\n" + longLine;
  for (const qint64 bufferSize : {1000, 65536, 61440 * 3}) {
    SCOPED_TRACE(bufferSize);
    Input in(cut, bufferSize);
    in.reader->setMaxLineLength(65536);
    EXPECT_EQ(readAllLines(*in.reader), Lines({{QByteArray(65536, 'c'), 65536},
                                               {"short", 5},
                                               {QByteArray(65536, 'y'), 65536},
                                               {"", -1}}));
  }
}

// Real article text with CR LF and with LF endings, through buffers of every
// size around the line length, so lines straddle the buffer edge in every way:
// the CR as last byte of one buffer and the LF first of the next, a line
// ending exactly at the edge, a line longer than the buffer.
TEST(BufferedStreamReaderTest, ArticleLinesAcrossBufferEdges) {
  const QByteArray crlf = article();
  ASSERT_GT(crlf.size(), 6000);
  QByteArray lf = crlf;
  lf.replace("\r\n", "\n");
  const QList<QByteArray> expected = expectedLines(crlf);
  ASSERT_EQ(expected.size(), 60);
  ASSERT_EQ(expectedLines(lf), expected);
  ASSERT_EQ(expected[7], "..dot-stuffed line");

  std::vector<qint64> sizes;
  for (qint64 s = 0; s <= 140; ++s) {
    sizes.push_back(s);
  }
  for (const qint64 s : {255, 256, 1000, 4096, 61440}) {
    sizes.push_back(s);
  }
  for (const QByteArray *input : {&crlf, static_cast<const QByteArray *>(&lf)}) {
    for (const qint64 bufferSize : sizes) {
      SCOPED_TRACE(bufferSize);
      Input in(*input, bufferSize);
      QByteArrayView line;
      for (const QByteArray &want : expected) {
        ASSERT_EQ(in.reader->ReadLn(line), want.size());
        ASSERT_EQ(line, want);
      }
      ASSERT_EQ(in.reader->ReadLn(line), -1);
      EXPECT_FALSE(in.reader->failed());
    }
  }
}

// A device whose read fails after the first block: the lines read so far
// come, then the end, and the reader says it failed.
class FailingDevice : public QIODevice {
public:
  FailingDevice() { open(QIODevice::ReadOnly); }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    if (m_reads++ > 0) {
      return -1;
    }
    const qint64 n = qMin<qint64>(maxSize, 5);
    std::memcpy(data, "ab\ncd", size_t(n));
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }
  bool isSequential() const override { return true; }

private:
  int m_reads = 0;
};

TEST(BufferedStreamReaderTest, AFailedReadEndsTheInputAndIsReported) {
  FailingDevice device;
  TBufferedStreamReader reader(device, 5);
  EXPECT_EQ(readAllLines(reader), Lines({{"ab", 2}, {"cd", 2}, {"", -1}}));
  EXPECT_TRUE(reader.failed());
}

TEST(BufferedStreamReaderTest, ReadsAFileFromItsPosition) {
  QFile file(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/article-yenc.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> expected = expectedLines(file.readAll());
  ASSERT_TRUE(file.seek(0));
  ASSERT_TRUE(file.readLine().size() > 0);
  TBufferedStreamReader reader(file, 100);
  const Lines lines = readAllLines(reader);
  ASSERT_EQ(lines.size(), size_t(expected.size()));
  EXPECT_EQ(lines.front().first, expected[1]);
  EXPECT_EQ(lines[lines.size() - 2].first, "-- ");
}

} // namespace
