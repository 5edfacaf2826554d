#pragma once

#include "foundation/Log.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Unpacks the archive by its kind (nzbArchiveKind); None gives an empty
// result.
NzbArchiveExtraction extractNzbFiles(const QString &archive, const QString &targetDir,
                                     qint64 maxEntrySize = MaxExtractedNzbSize);

// The one reading of gzip data (RFC 1952): the GZIP archives above and
// compressed NZB files ("name.nzb.gz") read as they stand. libarchive
// inflates; the trailer's CRC-32 and length, which libarchive does not
// check, are compared here, so damaged data is never taken for an NZB.

// True when head begins with the gzip magic bytes.
bool isGzipData(const QByteArray &head);

// Hands the inflated data of a gzip file to sink, piece by piece (sink
// returns false to stop). False with a one-line reason when the file cannot
// be read, is not gzip data, is damaged, inflates to more than maxBytes, or
// sink stopped.
using ArchiveDataSink = std::function<bool(const char *data, qint64 size)>;
bool readGzipData(const QString &path, qint64 maxBytes, const ArchiveDataSink &sink,
                  QString *error = nullptr);
