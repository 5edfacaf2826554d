/*
 * Turns file contents into article bodies in yEnc, UU, XX and Base64, plus the random data and
 * checksums to go with them. The yEnc path runs from a posting to its parts, and each part joins
 * headers, control lines and encoded data. UU and XX go through one six-bit encoder and differ
 * only in the alphabet handed to it. The options choose line endings, control lines and wrong or
 * absent checksums. All functions return new byte arrays and keep no state between calls, so equal
 * arguments give equal articles.
 */
#include "support/ArticleEncoder.h"

#include <QCryptographicHash>

#include <random>
#include <zlib.h>

QByteArray RandomBytes(qsizetype Size, quint32 Seed) {
  std::mt19937 gen(Seed);
  QByteArray out(Size, Qt::Uninitialized);
  qsizetype i = 0;
  for (; i + 4 <= Size; i += 4) {
    const quint32 v = gen();
    // Copies the word in the machine's byte order. The last Size % 4 bytes below take one
    // generator value each.
    memcpy(out.data() + i, &v, 4);
  }
  for (; i < Size; ++i)
    out[i] = char(gen() & 0xFF);
  return out;
}

quint32 Crc32Of(const QByteArray &Data) {
  return quint32(crc32(0, reinterpret_cast<const Bytef *>(Data.constData()), uInt(Data.size())));
}

QByteArray Md5Of(const QByteArray &Data) {
  return QCryptographicHash::hash(Data, QCryptographicHash::Md5);
}

QByteArray CrcHex(quint32 Crc) {
  // Padded on the left, since number() drops leading zeros: 0xAB becomes 000000AB.
  return QByteArray::number(Crc, 16).rightJustified(8, '0').toUpper();
}

namespace {

QByteArray eol(bool crlf) {
  return crlf ? QByteArray("\r\n") : QByteArray("\n");
}

QByteArray crcField(TFixtureCrc mode, quint32 crc) {
  switch (mode) {
  case TFixtureCrc::Correct:
    return CrcHex(crc).toLower();
  case TFixtureCrc::Wrong:
    // Flips one bit, so the field stays well formed and only its value is off: 12345678 becomes
    // 12355678.
    return CrcHex(crc ^ 0x00010000u).toLower();
  case TFixtureCrc::Missing:
    break;
  }
  return {};
}

// Closes the last header line if it is still open, then adds the empty line that parts head from
// body. Without headers there is no empty line either.
QByteArray withHeaders(const TYencFixture &o) {
  if (o.Headers.isEmpty())
    return {};
  QByteArray h = o.Headers;
  if (!h.endsWith('\n'))
    h += eol(o.CrLf);
  return h + eol(o.CrLf);
}

} // namespace

QByteArray YencEncodeLines(const QByteArray &Data, const TYencFixture &o) {
  if (o.EncodeLines) {
    return o.EncodeLines(Data, o.LineLength);
  }
  QByteArray out;
  out.reserve(Data.size() + Data.size() / 32 + 64);
  const QByteArray end = eol(o.CrLf);
  int col = 0;
  for (qsizetype i = 0; i < Data.size(); ++i) {
    // The addition wraps at 256: byte 214 becomes 0 and has to be escaped.
    const unsigned char e = static_cast<unsigned char>(static_cast<unsigned char>(Data[i]) + 42);
    // Assumes the byte takes one column. That is enough, because the flag matters only for TAB and
    // blank, which would otherwise go out unescaped as the line's last character.
    const bool lastOfLine = col + 1 >= o.LineLength || i + 1 == Data.size();
    bool escape = e == 0 || e == '\n' || e == '\r' || e == '=';
    if (o.EscapeEdges) {
      if (col == 0 && (e == '.' || e == '\t' || e == ' '))
        escape = true;
      if (lastOfLine && (e == '\t' || e == ' '))
        escape = true;
    }
    if (escape) {
      out += '=';
      // Byte 19 encodes to 61, the '=' itself, and goes out as '=' and 125, '}'.
      out += char(static_cast<unsigned char>(e + 64));
      col += 2;
    } else {
      out += char(e);
      col += 1;
    }
    // An escape pair is never split, so a line can be one character longer than LineLength when
    // the pair starts in the last column.
    if (col >= o.LineLength) {
      out += end;
      col = 0;
    }
  }
  // Ends a partly filled last line; a full one was ended in the loop, and empty data gives no line
  // at all.
  if (col > 0)
    out += end;
  return out;
}

QByteArray YencArticle(const QByteArray &File, const TYencFixture &o) {
  const QByteArray end = eol(o.CrLf);
  QByteArray a = withHeaders(o);
  a += "=ybegin line=" + QByteArray::number(o.LineLength) +
       " size=" + QByteArray::number(File.size()) + " name=" + o.Name + end;
  a += YencEncodeLines(File, o);
  a += "=yend size=" + QByteArray::number(File.size());
  const QByteArray crc = crcField(o.PartCrc, Crc32Of(File));
  if (!crc.isEmpty())
    a += " crc32=" + crc;
  return a + end;
}

QByteArray YencPartArticle(const QByteArray &File, int Part, int Total, qint64 Begin, qint64 End,
                           const TYencFixture &o) {
  const QByteArray end = eol(o.CrLf);
  // Begin and End are 1-based and inclusive, mid() counts from 0: 401 .. 800 is mid(400, 400).
  const QByteArray piece = File.mid(Begin - 1, End - Begin + 1);
  QByteArray a = withHeaders(o);
  a += "=ybegin part=" + QByteArray::number(Part) + " total=" + QByteArray::number(Total) +
       " line=" + QByteArray::number(o.LineLength) + " size=" + QByteArray::number(File.size()) +
       " name=" + o.Name + end;
  a += "=ypart begin=" + QByteArray::number(Begin) + " end=" + QByteArray::number(End) + end;
  a += YencEncodeLines(piece, o);
  a += "=yend size=" + QByteArray::number(piece.size()) + " part=" + QByteArray::number(Part);
  const QByteArray pcrc = crcField(o.PartCrc, Crc32Of(piece));
  if (!pcrc.isEmpty())
    a += " pcrc32=" + pcrc;
  // The whole file's checksum doesn't follow PartCrc: it stays correct even when the part's own is
  // wrong or left out.
  if (Part == Total && o.FileCrcOnLastPart)
    a += " crc32=" + CrcHex(Crc32Of(File)).toLower();
  return a + end;
}

QList<QByteArray> YencPosting(const QByteArray &File, qint64 PartSize, const TYencFixture &o) {
  QList<QByteArray> parts;
  // Rounds up, so PartSize must be above 0. 1000 bytes in parts of 400 give 1399 / 400 = 3 parts:
  // 1 .. 400, 401 .. 800 and 801 .. 1000. An empty file gives an empty list.
  const int total = int((File.size() + PartSize - 1) / PartSize);
  for (int p = 0; p < total; ++p) {
    const qint64 begin = qint64(p) * PartSize + 1;
    const qint64 last = std::min<qint64>(begin + PartSize - 1, File.size());
    parts.append(YencPartArticle(File, p + 1, total, begin, last, o));
  }
  return parts;
}

namespace {

// UU and XX share the layout: a count character, then groups of four
// six-bit characters for each three bytes.
QByteArray encodeSixBitLines(const QByteArray &data, const char *alphabet, bool crlf) {
  QByteArray out;
  const QByteArray end = eol(crlf);
  for (qsizetype at = 0; at < data.size(); at += 45) {
    const qsizetype n = std::min<qsizetype>(45, data.size() - at);
    // The count is written in the same alphabet: a full line of 45 bytes starts with 'M' in UU and
    // 'h' in XX.
    out += alphabet[n];
    for (qsizetype g = 0; g < n; g += 3) {
      // A short last group is filled up with zero bytes and still makes four characters; the count
      // tells a decoder how many bytes are real.
      unsigned char b[3] = {0, 0, 0};
      for (int k = 0; k < 3 && g + k < n; ++k)
        b[k] = static_cast<unsigned char>(data[at + g + k]);
      // "Cat" (67, 97, 116) splits into 16, 54, 5 and 52, in UU the characters 0V%T.
      out += alphabet[b[0] >> 2];
      out += alphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
      out += alphabet[((b[1] & 15) << 2) | (b[2] >> 6)];
      out += alphabet[b[2] & 63];
    }
    out += end;
  }
  return out;
}

const char *uuAlphabet() {
  // The grave accent stands for 0, as modern encoders write it.
  static const QByteArray a = [] {
    QByteArray s(64, ' ');
    s[0] = '`';
    for (int i = 1; i < 64; ++i)
      s[i] = char(32 + i);
    return s;
  }();
  return a.constData();
}

const char *xxAlphabet() {
  return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

QByteArray sixBitArticle(const QByteArray &file, const TLineFixture &o, const char *alphabet) {
  const QByteArray end = eol(o.CrLf);
  QByteArray a;
  if (o.BeginLine)
    a += "begin " + (o.Mode.isEmpty() ? QByteArray() : o.Mode + ' ') + o.Name + end;
  a += encodeSixBitLines(file, alphabet, o.CrLf);
  if (o.EndLines)
    a += QByteArray(1, alphabet[0]) + end + "end" + end;
  return a;
}

} // namespace

QByteArray UUEncodeLines(const QByteArray &Data, bool CrLf) {
  return encodeSixBitLines(Data, uuAlphabet(), CrLf);
}

QByteArray XXEncodeLines(const QByteArray &Data, bool CrLf) {
  return encodeSixBitLines(Data, xxAlphabet(), CrLf);
}

QByteArray UUArticle(const QByteArray &File, const TLineFixture &o) {
  return sixBitArticle(File, o, uuAlphabet());
}

QByteArray XXArticle(const QByteArray &File, const TLineFixture &o) {
  return sixBitArticle(File, o, xxAlphabet());
}

QByteArray Base64Article(const QByteArray &File, const TLineFixture &o) {
  const QByteArray end = eol(o.CrLf);
  QByteArray a;
  if (o.MimeHeaders) {
    a += "This is a multi-part message in MIME format." + end;
    a += "--=_boundary" + end;
    a += "Content-Type: application/octet-stream; name=\"" + o.Name + "\"" + end;
    a += "Content-Transfer-Encoding: base64" + end;
    a += "Content-Disposition: attachment; filename=\"" + o.Name + "\"" + end + end;
  }
  const QByteArray b64 = File.toBase64();
  // 76 characters carry 57 bytes, so each full line holds whole Base64 groups.
  for (qsizetype at = 0; at < b64.size(); at += 76)
    a += b64.mid(at, 76) + end;
  if (o.MimeHeaders)
    a += end + "--=_boundary--" + end;
  return a;
}
