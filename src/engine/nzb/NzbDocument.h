#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What an NZB file says, read into plain records before any queue node is
// made. Every value here is already bounded and free of control characters,
// so the queue and the news session can use it as it stands.

// One `segment` element: the number and size that were in effect for it (a
// segment tag with fewer than two attributes keeps the previous ones) and its
// message id.
struct TNzbSegment {
  qint32 Number = 0;    // 1-based; 0 when the text was not a usable number
  qint64 Bytes = 0;     // 0 when the size was "0", missing or not a usable number
  QByteArray MessageId; // without surrounding blanks or angle brackets
};

// One `file` element.
struct TNzbFileEntry {
  QString Subject;  // with its part counter still in it
  QString DateText; // the "date" attribute, decimal Unix seconds (UTC)
  QString Poster;
  QString Group;               // the last usable `group` of the entry; may be empty
  QList<TNzbSegment> Segments; // in document order
};

struct TNzbDocument {
  QList<TNzbFileEntry> Files; // in document order
  // The archive password of the last `meta type="password"` before the first
  // file entry (a later one can no longer change the collection).
  QString Password;
  bool HasPassword = false;
  QString DeclaredEncoding; // from the XML declaration, as written
  QString LastGroup;        // the last usable group of the whole document
  // Items the reader refused (control characters in ids or groups, numbers
  // out of range), one short line each, for the import's log.
  QStringList Warnings;
  int SegmentCount = 0; // over all file entries
};
