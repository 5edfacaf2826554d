#pragma once

#include <QByteArrayView>
#include <QString>

// The encodings an article body can carry. Their names are written into the
// decoder's log lines exactly as EncodingName gives them.
enum class TArticleEncoding { Yenc, Uuencode, Xxencode, Base64, Unknown };

// "Yenc", "Uuencode", "Xxencode", "Base64" or "Unknown".
QString EncodingName(TArticleEncoding Encoding);

// Outcome of a detection run.
enum class TDetectStatus {
  Ok,         // decided, or "Unknown" at the end of the input
  ReadFailed, // the stored article could not be opened or read
  BadSize,    // a "size=" on the ybegin line that is empty or not a number
};

struct TDetectResult {
  TDetectStatus Status = TDetectStatus::Ok;
  TArticleEncoding Encoding = TArticleEncoding::Unknown;
  // yEnc only: everything after "name=" as it stands in the header line (not
  // trimmed, not made safe; for logs and comparisons). SafeName is the bare
  // safe file name made from it, the only form that may touch the disk.
  QString Name;
  QString SafeName;
  // yEnc only: "size=" of the ybegin line; 0 when absent or negative. Outside
  // input: bound it (BoundFileSize) before it allocates or seeks.
  qint64 Size = 0;
};

// Detection over an article body in memory (a cached article): reads lines
// (LF ends a line, CR dropped wherever it stands, empty lines skipped) until a
// rule decides. Status is Ok or BadSize.
TDetectResult DetectEncodingInBuffer(QByteArrayView Body);

// Detection over a stored part file, reading it line by line until a rule
// decides. Status ReadFailed when the file cannot be opened or read.
TDetectResult DetectEncodingInFile(const QString &FileName);
