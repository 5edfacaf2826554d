#pragma once

#include "newsgroups/TNewsgroupRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// allgroups.zdk: the newsgroup list with its favourites, binary and
// little-endian. A header "Ver" and a version byte, then records of a
// Checked byte, a signed 32-bit name length, the name (UTF-8), a signed
// 64-bit article count and a posting byte, to the end of the file. A file
// that does not begin with "Ver" is read as records from its first byte (the
// older form); a file of 3 bytes or less holds no records.
namespace AllGroupsFile {

struct ReadResult {
  QList<TNewsgroupRecord> Groups; // every record read before any damage
  bool Damaged = false;           // a record was cut off or did not read
  QString Error;                  // what was wrong, for the log
};

ReadResult parse(const QByteArray &data);
QByteArray serialize(const QList<TNewsgroupRecord> &groups);

// Reads the file. A damaged file is not deleted: it is kept beside the
// list as "<path>.bad" (replacing an older one), so nothing of it is lost,
// and the rows read before the damage are returned. A missing file gives
// an empty, undamaged result.
ReadResult load(const QString &path);
// Writes the list through a temporary file renamed into place.
bool save(const QString &path, const QList<TNewsgroupRecord> &groups, QString *error = nullptr);

} // namespace AllGroupsFile
