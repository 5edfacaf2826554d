/*
 * Colours the text of a document by running RssFilterScanner over each block and mapping every
 * token's kind to one of six fixed attributes. Qt calls highlightBlock() whenever a block needs
 * formatting anew.
 */
#include "rss/ui/TSynSampleSyn.h"

namespace {

// Without a colour the format stays empty, and the text keeps the editor's own colour.
SynAttribute attribute(const char *name, const QColor &foreground = QColor()) {
  SynAttribute a{QString::fromLatin1(name), QTextCharFormat()};
  if (foreground.isValid()) {
    a.Format.setForeground(foreground);
  }
  return a;
}

} // namespace

TSynSampleSyn::TSynSampleSyn(QTextDocument *document)
    : QSyntaxHighlighter(document), CommentAttri(attribute("Comment", QColor(192, 192, 192))),
      IdentifierAttri(attribute("Identifier")),
      KeyAttri(attribute("Reserved Word", QColor(0, 0, 255))), SpaceAttri(attribute("Space")),
      TestAttri(attribute("Test", QColor(255, 0, 0))),
      TstAttri(attribute("Tst", QColor(0, 128, 0))) {}

// Symbols share the identifier's look. EndOfLine has none and gives null, which callers must
// check.
const SynAttribute *TSynSampleSyn::attributeOf(RssTokenKind kind) const {
  switch (kind) {
  case RssTokenKind::Comment:
    return &CommentAttri;
  case RssTokenKind::Identifier:
  case RssTokenKind::Symbol:
    return &IdentifierAttri;
  case RssTokenKind::Key:
    return &KeyAttri;
  case RssTokenKind::Space:
    return &SpaceAttri;
  case RssTokenKind::Test:
    return &TestAttri;
  case RssTokenKind::Tst:
    return &TstAttri;
  case RssTokenKind::EndOfLine:
    break;
  }
  return nullptr;
}

const SynAttribute *TSynSampleSyn::defaultAttribute(DefaultAttribute which) const {
  switch (which) {
  case DefaultAttribute::Comment:
    return &CommentAttri;
  case DefaultAttribute::Identifier:
    return &IdentifierAttri;
  case DefaultAttribute::Keyword:
    return &KeyAttri;
  case DefaultAttribute::Whitespace:
    return &SpaceAttri;
  default:
    return nullptr;
  }
}

// No state passes between blocks, so a token cannot span lines. A token with start 4 and length 3
// formats characters 4 to 6.
void TSynSampleSyn::highlightBlock(const QString &text) {
  for (const RssToken &token : RssFilterScanner::scan(text)) {
    if (const SynAttribute *a = attributeOf(token.Kind)) {
      setFormat(int(token.Start), int(token.Length), a->Format);
    }
  }
}
