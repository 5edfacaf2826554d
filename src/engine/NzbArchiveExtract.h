#pragma once

#include "foundation/Log.h"

#include <QList>
#include <QString>
#include <QStringList>

// Takes the NZB files out of a ZIP, GZIP or RAR archive for the NZB import:
// only entries matching RARNZBMask ("*.nzb", any case), each written under its
// bare safe file name into the target folder, never over an existing file
// (name(1).nzb, name(2).nzb, ... instead), and never larger than the limit.

// The single mask every extraction here is restricted to.
inline const QStringList RARNZBMask{QStringLiteral("*.nzb")};

// Entries above this size are refused (a decompression bomb is not an NZB).
inline constexpr qint64 MaxExtractedNzbSize = 256LL * 1024 * 1024;

struct NzbArchiveExtraction {
  QStringList ExtractedNZBFiles; // full paths of the NZB files written
  bool ArchiveAborted = false;   // the archive stopped early (error, missing volume, password)
  QList<TLognode> log;           // lines for the main window's log, in order
};

enum class NzbArchiveKind { None, Zip, GZip, Rar };

// By the lower-cased ending: ".zip", ".gz", ".rar"; anything else None.
NzbArchiveKind nzbArchiveKind(const QString &path);

NzbArchiveExtraction UnZipNzbFiles(const QString &archive, const QString &targetDir,
                                   qint64 maxEntrySize = MaxExtractedNzbSize);
NzbArchiveExtraction UnGZipNzbFile(const QString &archive, const QString &targetDir,
                                   qint64 maxEntrySize = MaxExtractedNzbSize);
NzbArchiveExtraction UnRarNzbFiles(const QString &archive, const QString &targetDir,
                                   qint64 maxEntrySize = MaxExtractedNzbSize);

// Dispatches by nzbArchiveKind; None gives an empty result.
NzbArchiveExtraction extractNzbFiles(const QString &archive, const QString &targetDir,
                                     qint64 maxEntrySize = MaxExtractedNzbSize);
