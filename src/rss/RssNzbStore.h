#pragma once

#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/NzbImportJob.h"
#include "rss/RssText.h"
#include "rss/TRSSRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What became of one fetched NZB answer.
struct RssNzbOutcome {
  QList<TNZBImportJob> Jobs; // to queue, in order
  RssText Error;             // why nothing (or not everything) was queued
  QStringList Details;       // lines for the detailed log
};

// Stores a fetched NZB answer in the NZB folder under the item's name
// (shortened until the path has at most 250 characters; an older file of the
// name is moved aside) and builds the import jobs: a ZIP or RAR archive is
// unpacked safely (only "*.nzb" entries, bare names, bounded sizes) and its
// NZB files queued by their own names; a plain answer is queued with the
// item's values when it reads as an NZB, otherwise it is removed again and
// the outcome says why (a login or error page is never queued).
RssNzbOutcome storeFetchedNzb(const QByteArray &body, TRSSRecord &item, const QString &nzbDir,
                              const NzbNamingStep &naming);

inline constexpr int MaxRssNzbPathChars = 250;
