/*
 * Reads yEnc control lines into a Yencres. ParseYencControlLine picks the kind by the line's first
 * word, cuts out the values by their keys and keeps most numbers twice: as the text found and as a
 * value checked by BoundedNumber. Fields whose key is missing mostly keep what they held, but the
 * CRC32 and part range are set anew.
 */
#include "engine/decode/YencHeader.h"

#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleFileName.h"

#include <limits>

// A value that runs to the end of the line, with no blank after it, comes out empty, though the
// result is still true.
bool YencValueToBlank(QByteArrayView Line, QByteArrayView Key, QByteArray &Value) {
  const qsizetype at = Line.indexOf(Key);
  if (at < 0)
    return false;
  const QByteArrayView rest = Line.sliced(at + Key.size());
  const qsizetype blank = rest.indexOf(' ');
  Value = blank < 0 ? QByteArray() : rest.first(blank).toByteArray();
  return true;
}

bool YencRestAfter(QByteArrayView Line, QByteArrayView Key, QByteArray &Value) {
  const qsizetype at = Line.indexOf(Key);
  if (at < 0)
    return false;
  Value = Line.sliced(at + Key.size()).toByteArray();
  return true;
}

bool ParseInt64(QByteArrayView Text, qint64 &Value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
    negative = Text[i] == '-';
    ++i;
  }
  if (i >= Text.size())
    return false;
  quint64 v = 0;
  // The negative range reaches one further than the positive one.
  const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                 : quint64(std::numeric_limits<qint64>::max());
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c < '0' || c > '9')
      return false;
    const quint64 digit = quint64(c - '0');
    // Tests v * 10 + digit against limit without overflowing. For a positive number with v at
    // 922337203685477580, a digit of 7 just fits and 8 is refused.
    if (v > (limit - digit) / 10)
      return false;
    v = v * 10 + digit;
  }
  // Negated while unsigned, because the lowest qint64 has no positive counterpart.
  Value = negative ? qint64(0 - v) : qint64(v);
  return true;
}

// Unreadable, negative and too large numbers all give 0, so a caller can't tell them from a real
// 0.
qint64 BoundedNumber(QByteArrayView Text, qint64 Max) {
  qint64 v = 0;
  if (!ParseInt64(Text, v) || v < 0 || v > Max)
    return 0;
  return v;
}

namespace {

// A CRC value cut at the next blank when one follows, left-padded with "0" to
// 8 characters and upper-cased.
QByteArray crcValue(QByteArrayView line, QByteArrayView key) {
  QByteArray v;
  if (!YencRestAfter(line, key, v))
    return {};
  const qsizetype blank = v.indexOf(' ');
  if (blank >= 0)
    v.truncate(blank);
  if (v.size() < 8)
    v.prepend(QByteArray(8 - v.size(), '0'));
  return v.toUpper();
}

} // namespace

TYencControl ParseYencControlLine(QByteArrayView Line, Yencres &Res, bool HeaderSeen) {
  // The kind is the word the line begins with: a garbled line may carry the
  // words of another control line further on.
  if (Line.startsWith("ybegin ")) {
    // A repeated header is reported but leaves the fields of the first untouched.
    if (HeaderSeen)
      return TYencControl::Begin;
    YencValueToBlank(Line, "line=", Res.Line);
    if (YencValueToBlank(Line, "size=", Res.Size))
      Res.SizeValue = BoundedNumber(Res.Size, MaxYencFileSize);
    QByteArray name;
    if (YencRestAfter(Line, "name=", name))
      Res.Name = ArticleHeaderText(name).trimmed();
    if (YencValueToBlank(Line, "part=", Res.Part)) {
      Res.MultiPart = true;
      Res.PartValue = BoundedNumber(Res.Part, MaxYencPartNumber);
    }
    if (YencValueToBlank(Line, "total=", Res.Total))
      Res.TotalValue = BoundedNumber(Res.Total, MaxYencPartNumber);
    return TYencControl::Begin;
  }
  if (Line.startsWith("yend")) {
    if (YencValueToBlank(Line, "size=", Res.EndSize))
      Res.EndSizeValue = BoundedNumber(Res.EndSize, MaxYencFileSize);
    // The blank before the key matters: "pcrc32=" contains "crc32=", and without it the part's CRC
    // could be taken for this one.
    Res.CRC32 = crcValue(Line, " crc32=");
    if (Line.contains("pcrc32="))
      Res.PCRC32 = crcValue(Line, " pcrc32=");
    return TYencControl::End;
  }
  if (Line.startsWith("ypart")) {
    QByteArray v;
    Res.PartBegin = YencValueToBlank(Line, "begin=", v) ? v : QByteArray("1");
    // Trimmed because ParseInt64 refuses any character after the digits, blanks included.
    Res.PartEnd = YencRestAfter(Line, "end=", v) ? v.trimmed() : QByteArray("1");
    Res.BeginValue = BoundedNumber(Res.PartBegin, MaxYencFileSize);
    Res.EndValue = BoundedNumber(Res.PartEnd, MaxYencFileSize);
    return TYencControl::Part;
  }
  return TYencControl::Other;
}
