/*
 * Guesses an article body's encoding from its lines, without decoding anything. Both entry points,
 * one for memory and one for a file, wrap their source in a line reader and feed it to one shared
 * loop, which stops at the first line that settles the matter. The rules run in a fixed order on
 * each line and fill the result as they go, so an undecided body leaves the encoding as it was
 * constructed.
 */
#include "engine/decode/ArticleEncoding.h"

#include "engine/decode/ArticleFileName.h"
#include "engine/decode/YencHeader.h"
#include "foundation/BufferedStreamReader.h"

#include <QFile>

namespace {

enum class TLineVerdict { Continue, Decided };

bool containsAny(QByteArrayView line, const char *chars) {
  for (const char *c = chars; *c; ++c)
    if (line.contains(*c))
      return true;
  return false;
}

// Changes ASCII letters only and keeps the length, so an offset found in the copy also fits the
// original line.
QByteArray asciiLower(QByteArrayView line) {
  QByteArray lower = line.toByteArray();
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = char(c + 32);
  return lower;
}

// The detection rules on one line (not empty, without its end), in order.
TLineVerdict detectLine(QByteArrayView line, TDetectResult &res) {
  if (line.startsWith("=ybegin")) {
    res.Encoding = TArticleEncoding::Yenc;
    const QByteArray lower = asciiLower(line);
    QByteArray size;
    if (YencValueToBlank(lower, "size=", size)) {
      qint64 value = 0;
      // The verdict stays yEnc with a bad size, but the name is then not read.
      if (!ParseInt64(size, value)) {
        res.Status = TDetectStatus::BadSize;
        return TLineVerdict::Decided;
      }
      res.Size = value > 0 ? value : 0;
    }
    const qsizetype name = lower.indexOf("name=");
    if (name >= 0) {
      // Cut from the original line to keep the name's case; it runs to the line end, so blanks in
      // it survive.
      res.Name = ArticleHeaderText(line.sliced(name + 5));
      res.SafeName = ArticleSafeFileName(res.Name);
    }
    return TLineVerdict::Decided;
  }
  if (line.size() == 76 && !line.contains(' ')) {
    res.Encoding = TArticleEncoding::Base64;
    return TLineVerdict::Decided;
  }
  if (line.startsWith("begin"))
    return TLineVerdict::Continue;
  // A full line holds 45 bytes: "M" is 77 - 32 = 45, and 15 groups of 4 characters plus the count
  // make 61.
  if (line.size() == 61 && line[0] == 'M') {
    if (line.contains('a'))
      return TLineVerdict::Continue;
    // UU data has no lower-case letters, so a lower-case vowel marks ordinary text.
    if (!containsAny(line, "eiou")) {
      res.Encoding = TArticleEncoding::Uuencode;
      return TLineVerdict::Decided;
    }
    return TLineVerdict::Continue;
  }
  // "h" is the XX count for 45 bytes; the four excluded characters lie outside the XX alphabet.
  if (line.size() == 61 && line[0] == 'h' && !containsAny(line, " /\\.")) {
    res.Encoding = TArticleEncoding::Xxencode;
    return TLineVerdict::Decided;
  }
  return TLineVerdict::Continue;
}

// Runs the rules over the lines of the reader; returns true once decided.
bool detectLines(TBufferedStreamReader &lines, TDetectResult &res) {
  QByteArrayView line;
  while (lines.ReadLn(line) >= 0) {
    if (!line.isEmpty() && detectLine(line, res) == TLineVerdict::Decided)
      return true;
  }
  return false;
}

} // namespace

QString EncodingName(TArticleEncoding Encoding) {
  switch (Encoding) {
  case TArticleEncoding::Yenc:
    return QStringLiteral("Yenc");
  case TArticleEncoding::Uuencode:
    return QStringLiteral("Uuencode");
  case TArticleEncoding::Xxencode:
    return QStringLiteral("Xxencode");
  case TArticleEncoding::Base64:
    return QStringLiteral("Base64");
  case TArticleEncoding::Unknown:
    break;
  }
  return QStringLiteral("Unknown");
}

TDetectResult DetectEncodingInBuffer(QByteArrayView Body) {
  TDetectResult res;
  TBufferedStreamReader lines(Body);
  detectLines(lines, res);
  return res;
}

TDetectResult DetectEncodingInFile(const QString &FileName) {
  TDetectResult res;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    res.Status = TDetectStatus::ReadFailed;
    return res;
  }
  TBufferedStreamReader lines(file);
  // Longer lines are judged on their start: no rule needs more, and a part
  // file without line breaks is not held in memory whole.
  lines.setMaxLineLength(1 << 20);
  // A verdict reached before a read error stands; the error counts only when no line decided.
  if (!detectLines(lines, res) && lines.failed())
    res.Status = TDetectStatus::ReadFailed;
  return res;
}
