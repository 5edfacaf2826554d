// The test encoder behind the news server's generated articles.

#include "NewsServerTestClient.h"
#include "support/GeneratedPosting.h"
#include "support/YencEncoder.h"

#include <gtest/gtest.h>

namespace {

TEST(NewsServerYenc, LinesAreWellFormedAndDecodeToTheInput) {
  // Bytes that encode to the critical characters, at every position of a line.
  std::vector<std::uint8_t> tricky;
  for (int i = 0; i < 600; ++i) {
    // The encoder adds 42 modulo 256, so 214 becomes NUL, 224 LF, 227 CR, 19 "=", 223 a tab, 246 a
    // space and 4 a dot; 0 and 255 give ordinary characters.
    const std::uint8_t critical[] = {214, 224, 227, 19, 223, 246, 4, 0, 255};
    tricky.push_back(critical[i % 9]);
  }
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {214}, {4}, tricky, testsupport::generatedBytes(3, 0, 100'000)};
  for (const auto &input : inputs) {
    for (bool stuff : {false, true}) {
      SCOPED_TRACE(testing::Message() << input.size() << " bytes, stuffing " << stuff);
      std::string out;
      const testsupport::YencEncoder encoder(128, stuff);
      encoder.encodeLines(input.data(), input.size(), out);
      // encodedSize() is compared without stuffing only, since stuffing adds dots to the output.
      if (!stuff) {
        EXPECT_EQ(out.size(), encoder.encodedSize(input.data(), input.size()));
      }
      QList<QByteArray> lines = QByteArray::fromStdString(out).split('\n');
      // Every line ends with LF, so the last piece of the split is empty. For empty input it is
      // the sole piece and no lines remain.
      ASSERT_TRUE(lines.takeLast().isEmpty());
      for (QByteArray &line : lines) {
        ASSERT_TRUE(line.endsWith('\r'));
        line.chop(1);
        if (stuff && line.startsWith('.')) {
          ASSERT_TRUE(line.startsWith("..")) << "a leading dot is stuffed";
          line.remove(0, 1);
        }
        // An escaped byte takes two characters that must stay on one line, so a line of 128 may
        // run one over.
        EXPECT_LE(line.size(), 129);
        ASSERT_FALSE(line.isEmpty());
        for (char edge : {line.front(), line.back()}) {
          // Blanks and tabs at either end of a line must be escaped.
          EXPECT_NE(edge, ' ');
          EXPECT_NE(edge, '\t');
        }
        EXPECT_FALSE(line.contains('\0'));
      }
      const DecodedYenc decoded = decodeYencBody(lines);
      EXPECT_EQ(decoded.data,
                QByteArray(reinterpret_cast<const char *>(input.data()), qsizetype(input.size())));
    }
  }
}

} // namespace
