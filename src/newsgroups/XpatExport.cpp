/*
 * Copies each XPAT result row into the entry the NZB writer takes, keeping the given order.
 */
#include "newsgroups/XpatExport.h"

#include "engine/queue/QueueTime.h"
#include "newsgroups/TXPATResultData.h"

QList<TNzbExportEntry> XpatExportEntries(const QList<TXPATResultData *> &rows) {
  QList<TNzbExportEntry> entries;
  entries.reserve(rows.size());
  for (const TXPATResultData *r : rows) {
    TNzbExportEntry e;
    e.Poster = r->Poster;
    // PostDate 0 means the date did not read, so it is exported as 0 instead of being converted.
    e.PostDateUnix = r->PostDate != 0 ? TDateTimeToDateTime(r->PostDate).toSecsSinceEpoch() : 0;
    e.Subject = r->Subject;
    e.Group = r->Group;
    e.MessageIds = r->MessageIds;
    e.PartSizes = r->PartSizes;
    entries.append(e);
  }
  return entries;
}
