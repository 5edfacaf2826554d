#include "engine/decode/ArticleEncoding.h"

#include "engine/decode/ArticleFileName.h"
#include "engine/decode/ArticleLines.h"
#include "engine/decode/YencHeader.h"

#include <QFile>

namespace {

enum class TLineVerdict { Continue, Decided };

bool containsAny(QByteArrayView line, const char *chars) {
  for (const char *c = chars; *c; ++c)
    if (line.contains(*c))
      return true;
  return false;
}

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
      if (!ParseInt64(size, value)) {
        res.Status = TDetectStatus::BadSize;
        return TLineVerdict::Decided;
      }
      res.Size = value > 0 ? value : 0;
    }
    const qsizetype name = lower.indexOf("name=");
    if (name >= 0) {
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
  if (line.size() == 61 && line[0] == 'M') {
    if (line.contains('a'))
      return TLineVerdict::Continue;
    if (!containsAny(line, "eiou")) {
      res.Encoding = TArticleEncoding::Uuencode;
      return TLineVerdict::Decided;
    }
    return TLineVerdict::Continue;
  }
  if (line.size() == 61 && line[0] == 'h' && !containsAny(line, " /\\.")) {
    res.Encoding = TArticleEncoding::Xxencode;
    return TLineVerdict::Decided;
  }
  return TLineVerdict::Continue;
}

// Runs the rules over the complete lines of Chunk; returns true once decided.
// Lines are judged as TArticleLines gives them (CRs dropped).
bool detectLines(QByteArrayView chunk, TDetectResult &res) {
  TArticleLines lines(chunk);
  QByteArrayView line;
  while (lines.next(line)) {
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
  detectLines(Body, res);
  return res;
}

TDetectResult DetectEncodingInFile(const QString &FileName) {
  TDetectResult res;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    res.Status = TDetectStatus::ReadFailed;
    return res;
  }
  // Read in blocks; a line that runs over a block boundary is carried into
  // the next round. A line is never judged before its LF (or the end).
  constexpr qint64 block = 61'440;
  constexpr qsizetype longestJudged = 1 << 20; // longer lines are judged on their start
  QByteArray carry;
  bool carryCut = false;
  for (;;) {
    const QByteArray chunk = file.read(block);
    if (file.error() != QFileDevice::NoError) {
      res.Status = TDetectStatus::ReadFailed;
      return res;
    }
    if (chunk.isEmpty())
      break;
    const qsizetype lastLf = chunk.lastIndexOf('\n');
    if (lastLf < 0) {
      if (!carryCut)
        carry.append(chunk);
      if (carry.size() > longestJudged) {
        carry.truncate(longestJudged);
        carryCut = true;
      }
      continue;
    }
    QByteArray lines = carry;
    if (carryCut) {
      // The start of an over-long line: only its beginning can matter, and
      // its length can match no fixed-length rule.
      lines.append('\n');
      carryCut = false;
      lines.append(chunk.constData() + chunk.indexOf('\n') + 1, lastLf - chunk.indexOf('\n'));
    } else {
      lines.append(chunk.constData(), lastLf + 1);
    }
    if (detectLines(lines, res))
      return res;
    carry = chunk.sliced(lastLf + 1);
  }
  if (!carry.isEmpty())
    detectLines(carry, res);
  return res;
}

bool DetectEncoding(const QString &FileName, QString &Name, qint64 &Size, QString &Encoding) {
  const TDetectResult res = DetectEncodingInFile(FileName);
  Encoding = EncodingName(res.Encoding);
  Name = res.Name;
  Size = res.Size;
  return res.Status == TDetectStatus::Ok;
}
