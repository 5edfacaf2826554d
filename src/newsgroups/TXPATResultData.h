#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One row of the XPAT result list: the found parts of one post, merged by
// the subject without its part counter. The part lists have one slot per
// part of the post (part number - 1).
struct TXPATResultData {
  quint8 Kind = 1;
  bool Incomplete = false; // fewer parts found than the post has
  QString Subject;         // without its part counter
  QString SizeText;        // Bytes in KB without decimals
  QString FoundText;       // '<found>/<total>'
  QString AgeText;
  QString Group;
  QString Poster;
  QString Key;         // MD5 hex of Subject: one row per key
  double PostDate = 0; // TDateTime, local time
  qint64 Bytes = 0;    // sum over the found parts
  int FoundCount = 0;
  QList<QByteArray> MessageIds;  // empty for a missing part
  QList<bool> HaveFlags;         // the part was found
  QList<qint64> PartSizes;       // 1 for a missing part
  bool DownloadedBefore = false; // the item key is in the download history
  quint32 ItemKey = 0;           // of the lower-cased subject and the part total
  bool InQueue = false;          // a queued file carries the same item key
  bool Downloaded = false;       // that file has parts being fetched
  int Percent = -1;              // of that file; -1: no bar
  bool Finished = false;         // the decoder works on that file
};
