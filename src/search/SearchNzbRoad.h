#pragma once

#include "engine/nzb/NzbImportJob.h"
#include "search/SearchAddChoice.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The naming of a chosen result, made before its NZB is requested.
struct SearchNzbNaming {
  QString Name; // the safe base name
  QString DownloadDir;
  QString UnrarDir;
  QString Password;
  bool Unpack = false;
  SearchAddChoice Choice;
  bool NoRefund = false;
};

struct SearchNzbOutcome {
  std::optional<TNZBImportJob> Job; // to queue
  QString Path;                     // where the NZB was saved
  QString Error;                    // why nothing is queued (shown and logged)
};

inline constexpr int MaxSearchNzbPathChars = 250;

// Saves a fetched NZB as '<nzbDir>/<name>.nzb' (the name shortened until the
// path has at most 250 characters, an older file of that path moved aside)
// and builds its import job under the full name. An answer that is not an
// NZB document (a service's error or login page) is not saved or queued.
SearchNzbOutcome storeSearchNzb(const QByteArray &body, const SearchNzbNaming &naming,
                                const QString &nzbDir);

// The answer reads as an NZB document: "<nzb" within its first part.
bool looksLikeNzbDocument(const QByteArray &body);
