/*
 * Checks which colours the highlighter gives a two-line filter text and which attribute objects
 * stand behind the token kinds. The colour checks run it over a bare QTextDocument, without an
 * editor widget, and read the result back from the block layouts through colourAt. An invalid
 * QColor there means that the text keeps the editor's own colour.
 */
#include "rss/ui/TSynSampleSyn.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The foreground the highlighter gave the character at `pos` of the block;
// invalid when the editor's own colour is kept.
QColor colourAt(const QTextBlock &block, int pos) {
  // QSyntaxHighlighter keeps its colours as extra ranges on the block layout, not in the
  // document's character formats, so they are looked up here. Ranges are half-open: start 6 with
  // length 1 covers position 6 only.
  for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
    if (pos >= r.start && pos < r.start + r.length &&
        r.format.hasProperty(QTextFormat::ForegroundBrush)) {
      return r.format.foreground().color();
    }
  }
  return {};
}

TEST(FilterHighlighter, ColoursEveryTokenClass) {
  QTextDocument doc;
  doc.setPlainText(QStringLiteral("show* | A | /dl ;note\npattern|a x | D afp 12"));
  TSynSampleSyn syn(&doc);
  // Attaching a highlighter only queues the first pass for the event loop, which does not run
  // here, so this direct call has to build the formats before they are read.
  syn.rehighlight();
  const QTextBlock first = doc.firstBlock();
  EXPECT_FALSE(colourAt(first, 0).isValid());            // identifier
  EXPECT_FALSE(colourAt(first, 4).isValid());            // symbol "*"
  EXPECT_FALSE(colourAt(first, 5).isValid());            // space
  EXPECT_EQ(colourAt(first, 6), QColor(0, 0, 255));      // key "|"
  EXPECT_EQ(colourAt(first, 8), QColor(0, 128, 0));      // tst "A"
  EXPECT_EQ(colourAt(first, 16), QColor(192, 192, 192)); // comment
  EXPECT_EQ(colourAt(first, 20), QColor(192, 192, 192));
  const QTextBlock second = first.next();
  EXPECT_FALSE(colourAt(second, 7).isValid());        // "|" inside "pattern|a"
  EXPECT_EQ(colourAt(second, 14), QColor(255, 0, 0)); // test "D"
  EXPECT_FALSE(colourAt(second, 16).isValid());       // "afp"
  EXPECT_FALSE(colourAt(second, 20).isValid());       // digits
}

TEST(FilterHighlighter, AttributesCarryTheirNames) {
  QTextDocument doc;
  TSynSampleSyn syn(&doc);
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Comment)->Name, QStringLiteral("Comment"));
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Symbol)->Name, QStringLiteral("Identifier"));
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Key)->Name, QStringLiteral("Reserved Word"));
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Space)->Name, QStringLiteral("Space"));
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Test)->Name, QStringLiteral("Test"));
  EXPECT_EQ(syn.attributeOf(RssTokenKind::Tst)->Name, QStringLiteral("Tst"));
  // End of line has no attribute, so callers must be ready for a null pointer.
  EXPECT_EQ(syn.attributeOf(RssTokenKind::EndOfLine), nullptr);
  EXPECT_EQ(syn.defaultAttribute(TSynSampleSyn::DefaultAttribute::Whitespace), &syn.SpaceAttri);
  EXPECT_EQ(syn.defaultAttribute(TSynSampleSyn::DefaultAttribute::String), nullptr);
  EXPECT_EQ(TSynSampleSyn::DefaultFilter(), QStringLiteral("All files (*.*)|*.*"));
}

} // namespace
