#pragma once

#include <QByteArray>
#include <QString>

// How one service's NFO page is read.
struct SearchNfoMarkers {
  QString TitleStart; // empty: the file is named after the result
  QString TitleEnd;
  QString TextStart = QStringLiteral("<pre>");
  QString TextEnd = QStringLiteral("</pre>");
  int SkipAfterStart = 0;       // characters after the start marker that are not text
  int SkipBeforeEnd = 0;        // characters before the end marker that are not text
  QByteArray Replacement = "?"; // for characters code page 437 lacks
  bool DecodeEntities = true;
};

struct SearchNfoOutcome {
  QString Path;     // the saved file; empty when it could not be saved
  QString Caption;  // the file name
  QByteArray Bytes; // the text in code page 437, as saved
  QString Error;
};

inline constexpr int MaxSearchNfoPathChars = 250;

// Saves an NFO page's text in code page 437 as '<nfoDir>/<name>.nfo': the
// name from the page's title markers (less than 255 characters apart, made
// safe), else '<fallbackBase>.nfo'; shortened until the path has at most 250
// characters; an older file of that name is moved aside. The text is what
// lies between the text markers (a missing marker leaves that end open),
// without link tags, entities decoded.
SearchNfoOutcome storeSearchNfo(const QByteArray &page, const QString &fallbackBase,
                                const SearchNfoMarkers &markers, const QString &nfoDir);
