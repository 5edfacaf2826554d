#pragma once

#include "rss/RssFilterScanner.h"

#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

// One colour attribute of the filter editor: the name the editor shows and
// its font colour and style (a default format leaves the editor's own).
struct SynAttribute {
  QString Name;
  QTextCharFormat Format;
};

// The filter editor's highlighter: colours each token class of the filter
// language (comments silver, a lone "|" blue, a lone "A" green, a lone "D"
// red; identifiers, symbols and blanks keep the editor's colours). Each
// editor gets its own instance (a Qt highlighter serves one document); the
// scanning keeps no state between lines.
class TSynSampleSyn : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TSynSampleSyn(QTextDocument *document);

  SynAttribute CommentAttri;
  SynAttribute IdentifierAttri;
  SynAttribute KeyAttri;
  SynAttribute SpaceAttri;
  SynAttribute TestAttri;
  SynAttribute TstAttri;

  // The attribute of a token class; nullptr for the end of a line.
  const SynAttribute *attributeOf(RssTokenKind kind) const;
  // The default-attribute query: comment, identifier, keyword and whitespace.
  enum class DefaultAttribute { Comment, Identifier, Keyword, Whitespace, String, Symbol };
  const SynAttribute *defaultAttribute(DefaultAttribute which) const;

  static QString DefaultFilter() { return QStringLiteral("All files (*.*)|*.*"); }
  static QString LanguageName() { return {}; }
  static QString SampleSource() { return {}; }

protected:
  void highlightBlock(const QString &text) override;
};
