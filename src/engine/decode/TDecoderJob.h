#pragma once

#include <QString>

// One file for the decoder thread, a job of DecoderJobs.
struct TDecoderJob {
  QString PartFolder; // the file's temporary folder + "/" + file id: its part files
  QString DestDir;    // the collection's download folder
  int PartCount = 0;  // number of part slots
  QString Name;       // the file's subject
  QString FileId;     // 32 hexadecimal digits
  // Taken while the file still downloads: its parts are written as they
  // arrive (TAssemblyFollows); SegmentBytes is then its largest segment as
  // the NZB gives it, the size bound's measure until the parts are in.
  bool Follows = false;
  qint64 SegmentBytes = 0;

  bool operator==(const TDecoderJob &) const = default;
};
