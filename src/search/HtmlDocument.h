#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One web page parsed by an HTML5 parser (libgumbo), flattened into the
// tags and text parts in the order they stand in the page. Only tags that
// stand in the page are reported; the ones the parser adds to mend a page
// (tbody, html, body, a missing end tag) are not, so a marker selects what
// the page holds and nothing more. The text keeps its entities decoded; the
// raw page text of a tag's span is there too, for the markers that match raw
// text.
class HtmlDocument {
public:
  struct Event {
    enum Kind { StartTag, EndTag, Text };
    Kind kind = Text;
    QString tag;                       // lower case; empty for text
    QMap<QString, QString> attributes; // lower-case names, decoded values
    QString text;                      // text parts: decoded text
    int rawStart = 0;                  // byte offsets into raw() of the span of
    int rawEnd = 0;                    // a start tag through its end tag
    QString attribute(const QString &name) const { return attributes.value(name); }
    bool isStart(const char *name) const { return kind == StartTag && tag == QLatin1String(name); }
    bool hasClass(const QString &name) const;
  };

  // Pages larger than this are cut before they are parsed.
  static constexpr qsizetype MaxPageBytes = 8 * 1024 * 1024;

  // Bytes in UTF-8, or in Latin-1 when they are not valid UTF-8.
  explicit HtmlDocument(const QByteArray &page);

  const QList<Event> &events() const { return m_events; }
  // The page as the parser read it (UTF-8).
  const QByteArray &raw() const { return m_raw; }
  QString rawText(int start, int end) const;
  // The page was longer than MaxPageBytes and only its start was read.
  bool truncated() const { return m_truncated; }

private:
  QByteArray m_raw;
  QList<Event> m_events;
  bool m_truncated = false;
};
