#pragma once

#include <QString>
#include <QStringList>

// Takes the NZB files out of ZIP, GZIP and RAR archives. Only entries named
// "*.nzb" are extracted, each under its bare safe file name (stored folders,
// "..", absolute names and the gzip name field are reduced to the last
// name part) into the destination folder; an existing file is never replaced
// (a numbered name is chosen), and an entry larger than MaxEntryBytes is
// refused. Log lines go through transmitmsg: "[ZIP] <path> extracted."
// (detail) and "[ZIP] Error extracting <path>" (error), likewise "[GZIP]" and
// "[RAR]".
class NzbArchiveExtractor {
public:
  enum class Kind { None, Zip, Gzip, Rar };
  static constexpr qint64 MaxEntryBytes = 256LL * 1024 * 1024;

  // By the lower-cased ending: ".zip", ".gz", ".rar"; None otherwise.
  static Kind kindOf(const QString &path);

  // The full paths of the NZB files extracted (ExtractedNZBFiles); empty
  // when the archive yielded none. destFolder empty: the archive's folder.
  static QStringList extract(const QString &archivePath, Kind kind, const QString &destFolder = {});
  static QStringList extractZip(const QString &archivePath, const QString &destFolder);
  static QStringList extractGzip(const QString &archivePath, const QString &destFolder);
  // RAR sets: the first volume only; a password request or a missing volume
  // stops the extraction and keeps what was taken out before.
  static QStringList extractRar(const QString &archivePath, const QString &destFolder);
};
