#pragma once

#include <QString>

// What the option toolbars of the NZBClub and NZBSearch tabs hold when a
// list is asked for. The box values are item indexes; item 0 sends nothing.
struct NzbClubFilters {
  int SortIndex = 0; // age newest, age oldest, size largest, size smallest, relevance
  int MinSize = 0;   // of the size table "1M" .. "20G" (items 1 to 33)
  int MaxSize = 0;
  int MinAge = 0; // of the age table "1 day" .. "17 months" (items 1 to 27)
  int MaxAge = 0;
  bool Nfo = false;   // "With NFO"
  bool Pass = false;  // "No pass"
  bool Spam = false;  // "No spam"
  bool Adult = false; // "No adult"
  QString ResultsPerPage = QStringLiteral("25");
};

// The list queries of the NZBClub service, from the "/" after the host.
namespace NzbClubQuery {
QString search(const QString &text, const NzbClubFilters &f);
// A row's group or poster link with the filter keys.
QString browse(const QString &link, const NzbClubFilters &f);
// A page of the list of a base query (search or browse).
QString page(const QString &baseQuery, int page);
// Pages for a result count at perPage results a page (10 when perPage is no
// positive number).
int pageCount(int resultCount, const QString &perPage);
} // namespace NzbClubQuery

// The list queries of the NZBSearch service: as NZBClub's with base-36
// codes, inverted pass and spam keys and no page-size key.
namespace NzbSearchQuery {
QString search(const QString &text, const NzbClubFilters &f);
QString browse(const QString &link, const NzbClubFilters &f);
inline constexpr int ResultsPerPage = 10;
} // namespace NzbSearchQuery
