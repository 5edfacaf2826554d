#pragma once

#include "rss/RssText.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One "item" element of an RSS answer.
struct RssParsedItem {
  QString Title;
  QString Link;          // the later of "link" and "enclosure url"
  QString Description;   // plain text
  bool Complete = false; // its end tag was read
};

struct RssParseResult {
  QList<RssParsedItem> Items;
  RssText Error; // why reading stopped early; empty when the answer was whole
};

// Reads the items of an RSS answer (read up to its first zero byte). Only
// elements named "item" count. Every item starts with empty fields, so an
// item without a link never takes another item's. Broken XML keeps the items
// read before the fault (the one cut off marked incomplete) and says why;
// fields and item counts are bounded, so a huge answer cannot exhaust memory.
// listDescriptions: descriptions are HTML lists (HtmlListToPlainText).
RssParseResult parseRssFeed(const QByteArray &body, bool listDescriptions);

inline constexpr qsizetype MaxRssTitleChars = 1024;
inline constexpr qsizetype MaxRssLinkChars = 8192;
inline constexpr qsizetype MaxRssDescriptionChars = 64 * 1024;
inline constexpr qsizetype MaxRssItems = 10000;
