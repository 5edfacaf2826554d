#include "foundation/BufferedStreamReader.h"

#include "foundation/FileStream.h"
#include "foundation/IODeviceStream.h"
#include "foundation/MyMemoryStream.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>
#include <vector>

namespace {

struct MemoryInput {
  explicit MemoryInput(const QByteArray &bytes) {
    stream.Write(bytes.constData(), bytes.size());
    stream.Seek(0, soFromBeginning);
  }
  TMyMemoryStream stream;
};

// Every line with its length, then the -1 at the end.
std::vector<std::pair<QByteArray, qint64>> readAllLines(TBufferedStreamReader &reader) {
  std::vector<std::pair<QByteArray, qint64>> lines;
  QByteArray line;
  for (;;) {
    const qint64 n = reader.ReadLn(line);
    lines.emplace_back(line, n);
    if (n < 0) {
      return lines;
    }
  }
}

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
  using Lines = std::vector<std::pair<QByteArray, qint64>>;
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
      {QByteArray("nul\0in\n", 7), {{QByteArray("nul\0in", 6), 6}, {"", -1}}},
  };
  for (const Case &c : cases) {
    for (const qint64 bufferSize : {1, 2, 3, 61440}) {
      SCOPED_TRACE(c.input.toPercentEncoding().constData());
      SCOPED_TRACE(bufferSize);
      MemoryInput in(c.input);
      TBufferedStreamReader reader(&in.stream, false, bufferSize);
      EXPECT_EQ(readAllLines(reader), c.lines);
    }
  }
}

TEST(BufferedStreamReaderTest, LongLineAndKeptTerminator) {
  const QByteArray longLine(10000, 'y');
  MemoryInput in(longLine + "\r\nnext\n");
  TBufferedStreamReader reader(&in.stream, false, 4096);
  QByteArray line;
  EXPECT_EQ(reader.ReadLn(line), 10000);
  EXPECT_EQ(line, longLine);
  EXPECT_EQ(reader.ReadLn(line, false), 5);
  EXPECT_EQ(line, "next\n");
  EXPECT_EQ(reader.ReadLn(line), -1);
  EXPECT_TRUE(line.isEmpty());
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
  for (qint64 s = 1; s <= 140; ++s) {
    sizes.push_back(s);
  }
  for (const qint64 s : {255, 256, 1000, 4096, 61440}) {
    sizes.push_back(s);
  }
  for (const QByteArray *input : {&crlf, static_cast<const QByteArray *>(&lf)}) {
    for (const qint64 bufferSize : sizes) {
      SCOPED_TRACE(bufferSize);
      MemoryInput in(*input);
      TBufferedStreamReader reader(&in.stream, false, bufferSize);
      QByteArray line;
      for (const QByteArray &want : expected) {
        ASSERT_EQ(reader.ReadLn(line), want.size());
        ASSERT_EQ(line, want);
      }
      ASSERT_EQ(reader.ReadLn(line), -1);
      EXPECT_EQ(reader.ReadPosition(), input->size());
    }
  }
}

TEST(BufferedStreamReaderTest, OtherLineEndUsesTheGeneralRule) {
  MemoryInput in("one;;two;\r;three");
  TBufferedStreamReader reader(&in.stream, false, 3);
  EXPECT_EQ(reader.GetLineEnd(), "\n");
  reader.SetLineEnd(";;");
  QByteArray line;
  EXPECT_EQ(reader.ReadLn(line), 3);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(reader.ReadLn(line, false), 5) << "the CR between the two ';' is dropped";
  EXPECT_EQ(line, "two;;");
  EXPECT_EQ(reader.ReadLn(line), 5);
  EXPECT_EQ(line, "three");
  EXPECT_EQ(reader.ReadLn(line), -1);
}

TEST(BufferedStreamReaderTest, PositionsReadsAndSeeks) {
  MemoryInput in("abc\ndef");
  in.stream.Seek(2, soFromBeginning);
  {
    TBufferedStreamReader reader(&in.stream, false, 61440);
    EXPECT_EQ(reader.ReadPosition(), 2) << "right after creation: the stream's position";
  }
  in.stream.Seek(0, soFromBeginning);
  TBufferedStreamReader reader(&in.stream);
  QByteArray line;
  reader.ReadLn(line);
  EXPECT_EQ(reader.ReadPosition(), 4);
  EXPECT_EQ(reader.Seek(0, soFromCurrent), 4);
  EXPECT_EQ(reader.GetChar(), 'd');
  EXPECT_EQ(reader.Seek(1, soFromCurrent), 6);
  EXPECT_EQ(reader.GetChar(), 'f');
  EXPECT_EQ(reader.GetChar(), -1);
  EXPECT_EQ(reader.Seek(1, soFromBeginning), 1);
  EXPECT_EQ(reader.ReadString(4), "bc\nd");
  EXPECT_EQ(reader.ReadString(100), "ef");
  EXPECT_EQ(reader.ReadAll(), "abc\ndef");
  EXPECT_EQ(in.stream.Position(), 7);
  EXPECT_EQ(reader.GetSize(), 7);
  EXPECT_EQ(reader.GetChar(), -1);
}

TEST(BufferedStreamReaderTest, LargeReadsCrossTheBuffer) {
  QByteArray data(100000, Qt::Uninitialized);
  for (qsizetype i = 0; i < data.size(); ++i) {
    data[i] = char(i * 7);
  }
  MemoryInput in(data);
  TBufferedStreamReader reader(&in.stream, false, 1000);
  EXPECT_EQ(reader.GetChar(), 0);
  QByteArray out(70000, Qt::Uninitialized);
  EXPECT_EQ(reader.Read(out.data(), out.size()), 70000);
  EXPECT_EQ(out, data.mid(1, 70000));
  EXPECT_EQ(reader.ReadPosition(), 70001);
  EXPECT_EQ(reader.Read(out.data(), out.size()), 29999);
  EXPECT_EQ(out.left(29999), data.mid(70001));
}

TEST(BufferedStreamReaderTest, MisuseRaisesWithItsText) {
  EXPECT_THROW(
      {
        try {
          TBufferedStreamReader reader(nullptr);
        } catch (const EBufferedStreamReader &e) {
          EXPECT_EQ(e.message(), "TBufferedStreamReader.Create: need a valid TFileStream");
          throw;
        }
      },
      EBufferedStreamReader);
  MemoryInput in("x");
  TBufferedStreamReader reader(&in.stream);
  const std::pair<const char *, std::function<void()>> calls[] = {
      {"Write", [&] { reader.Write("a", 1); }},          {"SetSize", [&] { reader.SetSize(0); }},
      {"WriteString", [&] { reader.WriteString("a"); }}, {"PutChar", [&] { reader.PutChar('a'); }},
      {"PutLine", [&] { reader.PutLine("a"); }},         {"Flush", [&] { reader.Flush(); }},
      {"FlushBuffer", [&] { reader.FlushBuffer(); }},
  };
  for (const auto &[name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " did not raise";
    } catch (const EBufferedStreamReader &e) {
      EXPECT_EQ(e.message(), QLatin1String(name) + ": illegal operation on a buffered reader");
    }
  }
}

// A stream whose read fails after the first buffer.
class FailingStream : public TStream {
public:
  qint64 Read(void *Buffer, qint64 Count) override {
    if (m_reads++ > 0) {
      throw EStreamError(QStringLiteral("disk gone"));
    }
    const qint64 n = qMin<qint64>(Count, 3);
    std::memcpy(Buffer, "ab\n", size_t(n));
    return n;
  }
  qint64 Write(const void *, qint64) override { return 0; }
  qint64 Seek(qint64, int) override { return 0; }

private:
  int m_reads = 0;
};

TEST(BufferedStreamReaderTest, ReadErrorsReachTheCaller) {
  auto *stream = new FailingStream;
  TBufferedStreamReader reader(stream, true, 3);
  QByteArray line;
  EXPECT_EQ(reader.ReadLn(line), 2);
  EXPECT_THROW(reader.ReadLn(line), EStreamError);
}

TEST(BufferedStreamReaderTest, OverAFileStream) {
  QByteArray lf = article();
  const QString path = QStringLiteral(ZENDRIK_TEST_DATA_DIR "/article-yenc.txt");
  TFileStream file(path, TFileStream::Mode::OpenRead);
  TBufferedStreamReader reader(&file, false, 100);
  QByteArray line;
  int count = 0;
  while (reader.ReadPosition() < file.Size()) {
    ASSERT_GE(reader.ReadLn(line), 0);
    ++count;
  }
  EXPECT_EQ(count, 60);
  EXPECT_TRUE(line == "-- ");
  EXPECT_THROW(TFileStream(path + ".missing", TFileStream::Mode::OpenRead), EStreamError);
}

} // namespace

namespace {

TEST(BufferedStreamReaderTest, OverAQIODevice) {
  QByteArray bytes("first\r\nsecond\n");
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  TIODeviceStream stream(&buffer);
  TBufferedStreamReader reader(&stream, false, 4);
  QByteArray line;
  EXPECT_EQ(reader.ReadLn(line), 5);
  EXPECT_EQ(reader.ReadPosition(), 7);
  EXPECT_EQ(reader.ReadLn(line), 6);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(reader.ReadLn(line), -1);
  EXPECT_EQ(reader.ReadAll(), bytes);
}

} // namespace
