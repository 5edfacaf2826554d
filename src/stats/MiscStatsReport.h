#pragma once

#include "stats/TSessionStats.h"

#include <QString>
#include <QStringList>

// The lines of the "Misc. stats" page: this session's counters, the totals of
// all sessions (stored at start plus this session) and the longest session as
// read at start, in the loaded language. The start count is read from
// misc_stat.zdk; throws SqliteError when it cannot be read.
QStringList MiscStatsLines(const QString &miscStatFile, const TSessionStats &stats, qint64 now);
