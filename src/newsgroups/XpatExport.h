#pragma once

#include "engine/nzb/NzbWriter.h"

#include <QList>

struct TXPATResultData;

// The NZB entries of XPAT result rows: poster, post date, subject (without
// its part counter) and group of each row, its found parts with their
// message ids and sizes.
QList<TNzbExportEntry> XpatExportEntries(const QList<TXPATResultData *> &rows);
