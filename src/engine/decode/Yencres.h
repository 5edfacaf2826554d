#pragma once

#include <QByteArray>
#include <QString>

// The parsed yEnc control lines of one article. The text fields keep the
// header's own values (for logs and the CRC check); the numbers beside them
// are the same values read and bounded, 0 when absent, not a number or beyond
// the sane limits of ArticleDecoder.h.
struct Yencres {
  QByteArray Line;        // "line=" of ybegin
  QByteArray Size;        // "size=" of ybegin: size of the whole file
  QByteArray EndSize;     // "size=" of yend
  QString Name;           // the rest after "name=" of ybegin, blanks trimmed
  QByteArray PartBegin;   // "begin=" of ypart; "1" without one
  QByteArray PartEnd;     // the trimmed rest after "end=" of ypart; "1" without one
  QByteArray Part;        // "part=" of ybegin
  QByteArray Total;       // "total=" of ybegin
  QByteArray CRC32;       // " crc32=" of yend, padded to 8 characters, upper-case
  QByteArray PCRC32;      // " pcrc32=" of yend, padded and upper-cased the same way
  QByteArray CalcCRC32;   // CRC-32 of the part's decoded bytes, 8 upper-case hex digits
  bool MultiPart = false; // ybegin carried "part="

  qint64 SizeValue = 0;
  qint64 EndSizeValue = 0;
  qint64 BeginValue = 0; // 1-based offset of the part in the file
  qint64 EndValue = 0;
  qint64 PartValue = 0;
  qint64 TotalValue = 0;

  // The value the part's CRC is checked against: PCRC32, or CRC32 when
  // PCRC32 is empty (may be empty: then the check fails).
  QByteArray ExpectedCRC() const { return PCRC32.isEmpty() ? CRC32 : PCRC32; }
  // The part's CRC check, compared as text; a part without any CRC fails.
  bool CRCMatches() const { return !ExpectedCRC().isEmpty() && ExpectedCRC() == CalcCRC32; }
};
