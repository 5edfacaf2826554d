#pragma once

#include "engine/nzb/NzbDocument.h"

#include <QByteArray>
#include <QString>

// Reads NZB files with pugixml into a TNzbDocument. The document type and any
// entity declarations in it are skipped, never expanded or fetched; unknown
// entity references stay as literal text.
//
// The reader walks the elements in document order: a `file` element (at any
// depth) begins a file entry, and the `group`, `segment` and `meta` elements
// that follow belong to the entry begun last. Outside text is bounded here,
// with a warning each time: message ids and group names holding blanks or
// control characters are refused (a CR LF in an id would end the news command
// it is sent in), as are ids longer than a news command can carry (250 bytes
// with the angle brackets, RFC 3977), overlong group names and passwords;
// subjects and posters are cut to lengths no real NZB reaches; segment
// numbers above MaxSegmentNumber and sizes above MaxSegmentBytes count as not
// given. In a document declared ISO-8859-1 the bounds count the bytes the
// file holds, not the UTF-8 pugixml converts them to (up to twice as many),
// and an id whose UTF-8 is too long for a news command is taken as the bytes
// the file holds when those fit: so an NZB we wrote reads back within the
// bounds it was first read in.
class NzbReader {
public:
  static constexpr qint64 MaxNzbFileBytes = 256LL * 1024 * 1024;
  static constexpr qint32 MaxSegmentNumber = 1000000;
  static constexpr qint64 MaxSegmentBytes = 1LL << 30;
  static constexpr int MaxIdBytes = 250; // with the enclosing "<" and ">"
  static constexpr int MaxGroupBytes = 255;
  static constexpr int MaxSubjectBytes = 4096;
  static constexpr int MaxPosterBytes = 1024;
  static constexpr int MaxPasswordBytes = 1024;
  static constexpr int MaxShortTextBytes = 64; // date, declared encoding

  // False with a one-line reason when the file cannot be read, is larger than
  // MaxNzbFileBytes or is not well-formed XML; doc is then cleared. A file of
  // gzip data (a compressed NZB) is inflated first, to the same limit.
  static bool readFile(const QString &path, TNzbDocument &doc, QString *error = nullptr);
  // The same for bytes in memory (consumed: the parser works in place).
  static bool readData(QByteArray data, TNzbDocument &doc, QString *error = nullptr);
};
