/*
 * Turns the bytes of a feed answer into a list of items in one forward pass over the XML tokens.
 * Three variables carry the state: the item being filled, the child element being collected and
 * its text so far. A start tag sets them, character tokens add to the text, and the end tag makes
 * finishField store the text in the item.
 */
#include "rss/RssFeedParser.h"

#include "foundation/LangConsts.h"
#include "foundation/TextUtils.h"

#include <QXmlStreamReader>

namespace {

QString bounded(const QString &text, qsizetype limit) {
  return text.size() > limit ? text.left(limit) : text;
}

} // namespace

RssParseResult parseRssFeed(const QByteArray &body, bool listDescriptions) {
  RssParseResult result;
  const qsizetype nul = body.indexOf('\0');
  QXmlStreamReader xml(nul >= 0 ? body.left(nul) : body);
  RssParsedItem *item = nullptr;
  QString element; // the child of the item being read
  QString text;
  // Does nothing outside an item or between fields, so it can also be called after the loop.
  // Clearing the element name makes it ignore text up to the next known child.
  const auto finishField = [&] {
    if (!item || element.isEmpty()) {
      return;
    }
    if (element == QLatin1String("title")) {
      item->Title = bounded(text.trimmed(), MaxRssTitleChars);
    } else if (element == QLatin1String("link")) {
      item->Link = bounded(text.trimmed(), MaxRssLinkChars);
    } else if (element == QLatin1String("description")) {
      const QString html = bounded(text, MaxRssDescriptionChars);
      item->Description = listDescriptions ? HtmlListToPlainText(html) : HtmlToPlainText(html);
    }
    element.clear();
    text.clear();
  };
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      if (name == QLatin1String("item")) {
        if (result.Items.size() >= MaxRssItems) {
          result.Error = RssText::of(LangConst::rss_too_many_items, MaxRssItems);
          break;
        }
        result.Items.append(RssParsedItem{});
        // The pointer goes into the list and would dangle if a later append moved the storage. It
        // holds because it is set anew straight after each append.
        item = &result.Items.last();
        element.clear();
      } else if (item && name == QLatin1String("enclosure")) {
        item->Link = bounded(xml.attributes().value(QLatin1String("url")).toString().trimmed(),
                             MaxRssLinkChars);
      } else if (item && (name == QLatin1String("title") || name == QLatin1String("link") ||
                          name == QLatin1String("description"))) {
        element = name;
        text.clear();
      }
    } else if (token == QXmlStreamReader::Characters && item && !element.isEmpty()) {
      // The size is checked before adding, so the text can pass the limit by one token; bounded
      // cuts the rest off in finishField.
      if (text.size() < MaxRssDescriptionChars) {
        text += xml.text();
      }
    } else if (token == QXmlStreamReader::EndElement && item) {
      const QString name = xml.name().toString();
      // Tags nested in a field have other names and do not end it; their text simply joins the
      // field's.
      if (name == element) {
        finishField();
      } else if (name == QLatin1String("item")) {
        item->Complete = true;
        item = nullptr;
      }
    }
  }
  if (xml.hasError() && result.Error.isEmpty()) {
    finishField(); // an item cut off keeps what was read
    result.Error =
        RssText::plain(QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber()));
  }
  return result;
}
