/*
 * Walks the block headers of RAR4 and RAR5 archives and records what they say about volumes,
 * encryption and entries, without unpacking any data. scanRarHeaders joins the pieces into one
 * ConcatReader, and scanAt picks the format from the signature and hands over to scanRar4 or
 * scanRar5. Each of these reads a header, parses it with Fields, then jumps over the data area
 * behind it. When a single file has no signature at its start, the scan is retried at signatures
 * found further in. The name functions at the end work on strings alone and open no file.
 */
#include "engine/archive/RarHeaderScan.h"

#include "foundation/Crc32.h"

#include <QFile>
#include <QRegularExpression>
#include <QUtf8StringView>

#include <memory>
#include <vector>

namespace {

constexpr qint64 kMaxHeaderSize = 2 * 1024 * 1024; // RAR5 limits headers to 2 MB

// Reads several files as one stream (one volume, or the pieces of a plain split).
class ConcatReader {
public:
  // Stops at the first piece that does not open. Skipping it instead would shift the later pieces
  // to wrong offsets, so the stream simply ends there.
  explicit ConcatReader(const QStringList &paths) {
    for (const QString &p : paths) {
      auto f = std::make_unique<QFile>(p);
      if (!f->open(QIODevice::ReadOnly)) {
        break;
      }
      // The start is taken before the size is added, so m_starts[i] is the stream offset of the
      // first byte of m_files[i].
      m_starts.push_back(m_total);
      m_total += f->size();
      m_files.push_back(std::move(f));
    }
  }

  // Offsets count from `base` on (the archive behind a self-extracting stub).
  void setBase(qint64 base) { m_base = base; }
  qint64 base() const { return m_base; }
  qint64 size() const { return m_total - m_base; }

  // Up to len bytes from offset; fewer at the end of the stream.
  QByteArray read(qint64 offset, qint64 len) {
    // From here on the offset counts from the start of the first file, which is what m_total and
    // m_starts are measured in.
    offset += m_base;
    QByteArray out;
    if (offset < 0 || len <= 0 || offset >= m_total) {
      return out;
    }
    len = std::min(len, m_total - offset);
    // out.size() doubles as the progress mark. With pieces of 100 and 50 bytes, 20 bytes from
    // offset 90 take 10 from the first piece; then at is 100 and the second piece gives the other
    // 10 from its own offset 0.
    for (size_t i = 0; i < m_files.size() && out.size() < len; ++i) {
      const qint64 start = m_starts[i];
      const qint64 end = start + m_files[i]->size();
      const qint64 at = offset + out.size();
      if (at >= end) {
        continue;
      }
      m_files[i]->seek(at - start);
      out.append(m_files[i]->read(std::min(len - out.size(), end - at)));
    }
    return out;
  }

private:
  std::vector<std::unique_ptr<QFile>> m_files;
  std::vector<qint64> m_starts;
  qint64 m_total = 0;
  qint64 m_base = 0;
};

// The lengths are given because both signatures contain a zero byte, which would end a plain C
// string early. The two differ from the seventh byte on.
const QByteArray kRar4Signature("Rar!\x1a\x07\x00", 7);
const QByteArray kRar5Signature("Rar!\x1a\x07\x01\x00", 8);
// unrar looks this far into a file for the archive behind a stub.
constexpr qint64 kMaxSfxSize = 4 * 1024 * 1024;

// Little-endian and variable-length integers over a header's bytes; every
// read past the end sets the failure flag and yields 0.
class Fields {
public:
  explicit Fields(const QByteArray &bytes, qint64 pos = 0) : m_bytes(bytes), m_pos(pos) {}
  // It reads the bytes where they are: a temporary would be gone before the
  // first read.
  Fields(QByteArray &&, qint64 = 0) = delete;

  // The flag is never cleared, so a caller may read a whole run of fields and test once at the
  // end, as long as no value is relied on before that.
  bool failed() const { return m_failed; }
  qint64 pos() const { return m_pos; }
  void seek(qint64 pos) { m_pos = pos; }

  // The lowest byte comes first: 0x34 0x12 gives 0x1234. A read that does not fit leaves the
  // position where it was.
  quint64 le(int n) {
    if (m_pos + n > m_bytes.size()) {
      m_failed = true;
      return 0;
    }
    quint64 v = 0;
    for (int i = 0; i < n; ++i) {
      v |= quint64(quint8(m_bytes[m_pos + i])) << (8 * i);
    }
    m_pos += n;
    return v;
  }

  // Seven bits per byte, lowest group first, with the top bit set while more follow: 0x96 0x01
  // gives 0x16 + (1 << 7) = 150. A number that has not ended after ten bytes, or by the end of the
  // buffer, is a failure.
  quint64 vint() {
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (m_pos >= m_bytes.size()) {
        break;
      }
      const quint8 b = quint8(m_bytes[m_pos++]);
      v |= quint64(b & 0x7f) << shift;
      if ((b & 0x80) == 0) {
        return v;
      }
    }
    m_failed = true;
    return 0;
  }

  QByteArray bytes(qint64 n) {
    if (n < 0 || n > m_bytes.size() - m_pos) { // a declared size may be any 64-bit value
      m_failed = true;
      return {};
    }
    QByteArray out = m_bytes.mid(m_pos, n);
    m_pos += n;
    return out;
  }

private:
  const QByteArray &m_bytes;
  qint64 m_pos;
  bool m_failed = false;
};

// Latin-1 gives every byte a character, so the fallback yields some name even for bytes in an
// unknown code page.
QString decodeNarrowName(const QByteArray &name) {
  if (QUtf8StringView(name).isValidUtf8()) {
    return QString::fromUtf8(name);
  }
  return QString::fromLatin1(name);
}

// RAR 3.x stores a Unicode name after a zero byte as a compact encoding that
// refers back to the narrow name.
QString decodeRar4UnicodeName(const QByteArray &narrow, const QByteArray &enc) {
  QString out;
  const int maxLen = 2048;
  int pos = 0;
  const auto at = [&](int i) -> quint8 { return i < enc.size() ? quint8(enc[i]) : 0; };
  if (enc.isEmpty()) {
    return decodeNarrowName(narrow);
  }
  // The first byte is the high byte shared by the characters that are stored with their low byte
  // alone.
  const quint8 high = at(pos++);
  quint8 flags = 0;
  int flagBits = 0;
  while (pos < enc.size() && out.size() < maxLen) {
    // One flag byte serves four steps, two bits each from the top down: 0x1b is 00 01 10 11, so it
    // runs cases 0, 1, 2 and then the default.
    if (flagBits == 0) {
      flags = at(pos++);
      flagBits = 8;
    }
    switch (flags >> 6) {
    case 0:
      out.append(QChar(at(pos++)));
      break;
    case 1:
      out.append(QChar(char16_t(at(pos++) | (high << 8))));
      break;
    case 2:
      out.append(QChar(char16_t(at(pos) | (at(pos + 1) << 8))));
      pos += 2;
      break;
    default: {
      // A run copied from the narrow name at the same index as the output. A length byte of 0x03
      // copies 5 characters as they are; 0x83 also covers 5, but adds the correction to each low
      // byte and sets the shared high byte. The run stops where the narrow name ends.
      int length = at(pos++);
      if (length & 0x80) {
        const quint8 correction = at(pos++);
        for (length = (length & 0x7f) + 2; length > 0 && out.size() < narrow.size(); --length) {
          out.append(
              QChar(char16_t(((quint8(narrow[out.size()]) + correction) & 0xff) | (high << 8))));
        }
      } else {
        for (length += 2; length > 0 && out.size() < narrow.size(); --length) {
          out.append(QChar(quint8(narrow[out.size()])));
        }
      }
      break;
    }
    }
    flags = quint8(flags << 2);
    flagBits -= 2;
  }
  return out;
}

// With the Unicode flag, a zero byte separates the narrow name from its encoded form; without a
// zero byte the whole field is UTF-8. Backslashes become "/" in each case.
QString rar4Name(const QByteArray &raw, bool unicode) {
  const int zero = raw.indexOf('\0');
  QString name;
  if (unicode && zero >= 0) {
    name = decodeRar4UnicodeName(raw.left(zero), raw.mid(zero + 1));
  } else if (unicode) {
    name = QString::fromUtf8(raw);
  } else {
    name = decodeNarrowName(zero >= 0 ? raw.left(zero) : raw);
  }
  return name.replace('\\', '/');
}

// Moves pos to the header after a data area of dataSize bytes at dataStart;
// false, with pos past end, when the area runs past the end (a size near the
// 64-bit limit would overflow the sum).
bool stepPastData(qint64 &pos, qint64 dataStart, qint64 dataSize, qint64 end) {
  if (dataSize > end - dataStart) {
    pos = end + 1;
    return false;
  }
  pos = dataStart + dataSize;
  return true;
}

void scanRar4(ConcatReader &in, RarHeaderScan &scan) {
  // The first block follows the 7-byte signature.
  qint64 pos = 7;
  bool sawEnd = false;
  while (pos + 7 <= in.size()) {
    // Seven bytes common to all blocks, plus the four of the data size that some blocks carry
    // next.
    const QByteArray base = in.read(pos, 11);
    Fields f(base);
    const quint32 headCrc = quint32(f.le(2));
    const int type = int(f.le(1));
    const quint32 flags = quint32(f.le(2));
    const qint64 headSize = qint64(f.le(2));
    // A header is at least its own seven common bytes. Accepting less would let a size of 0 leave
    // pos in place and loop without end.
    if (headSize < 7) {
      scan.truncated = true;
      scan.damaged = true;
      return;
    }
    const QByteArray whole = in.read(pos, headSize);
    // The stored checksum is the low 16 bits of a CRC-32 over everything after the checksum field
    // itself. A mismatch is only noted and the scan goes on. A header cut off by the end of the
    // file is not checked here; it shows up as truncated further down.
    if (whole.size() == headSize &&
        (UpdateCRC32(0, whole.constData() + 2, headSize - 2) & 0xffff) != headCrc) {
      scan.damaged = true;
    }
    qint64 addSize = 0;
    if ((flags & 0x8000) && base.size() >= 11) {
      addSize = qint64(f.le(4));
    }
    if (type == 0x73) {
      scan.isVolume = flags & 0x0001;
      scan.newNumbering = flags & 0x0010;
      scan.ok = true;
      // With this flag the blocks that follow are encrypted, so the scan ends with ok set and no
      // entries.
      if (flags & 0x0080) {
        scan.headersEncrypted = true;
        return;
      }
    } else if (type == 0x74) {
      const QByteArray head = in.read(pos, headSize);
      // Starts behind the common bytes, so the first field read is the packed size, the same four
      // bytes that addSize may have been taken from.
      Fields h(head, 7);
      RarHeaderEntry e;
      qint64 pack = qint64(h.le(4));
      qint64 unpack = qint64(h.le(4));
      const quint64 hostOs = h.le(1);
      e.crc32 = quint32(h.le(4));
      e.hasCrc = true;
      h.le(4); // time
      h.le(1); // version
      e.stored = h.le(1) == 0x30;
      const qint64 nameSize = qint64(h.le(2));
      const quint64 attributes = h.le(4);
      // Large files carry the upper halves of both sizes between the fixed fields and the name, so
      // they must be read before the name.
      if (flags & 0x0100) {
        pack |= qint64(h.le(4)) << 32;
        unpack |= qint64(h.le(4)) << 32;
      }
      const QByteArray rawName = h.bytes(nameSize);
      if (h.failed()) {
        scan.truncated = true;
        return;
      }
      // A 64-bit size past 2^63 - 1 is no size: taken as it stands, the
      // packed one would move the scan backwards, for ever.
      if (pack < 0 || unpack < 0) {
        scan.truncated = true;
        scan.damaged = true;
        return;
      }
      e.name = rar4Name(rawName, flags & 0x0200);
      e.packedSize = pack;
      e.unpackedSize = unpack;
      e.splitBefore = flags & 0x0001;
      e.splitAfter = flags & 0x0002;
      e.encrypted = flags & 0x0004;
      // All three bits must be set; other values of this field belong to files.
      e.directory = (flags & 0x00e0) == 0x00e0;
      e.redirect = hostOs == 3 && (attributes & 0xf000) == 0xa000; // a Unix symbolic link
      e.dataOffset = pos + headSize;
      addSize = pack;
      scan.entries.append(e);
    } else if (type == 0x7b) {
      scan.moreVolumes = flags & 0x0001;
      sawEnd = true;
      // Leaves pos at the end block, so bytes after it are neither parsed nor counted as
      // truncation.
      break;
    }
    if (!stepPastData(pos, pos + headSize, addSize, in.size())) {
      break;
    }
  }
  // Only stepPastData puts pos past the end. A few stray bytes too short for a header end the loop
  // without setting truncated.
  if (pos > in.size()) {
    scan.truncated = true;
  }
  // Without an end block, the last entry continuing in another volume is the remaining sign that
  // one follows.
  if (!sawEnd && scan.isVolume && !scan.entries.isEmpty() && scan.entries.last().splitAfter) {
    scan.moreVolumes = true;
  }
}

void scanRar5(ConcatReader &in, RarHeaderScan &scan) {
  qint64 pos = 8;
  bool sawEnd = false;
  while (pos + 5 < in.size()) {
    // The size comes after the 4-byte CRC. Three bytes hold 21 bits, so it reaches at most
    // 2,097,151.
    const QByteArray sizeBytes = in.read(pos + 4, 3);
    Fields sf(sizeBytes);
    const qint64 headerSize = qint64(sf.vint());
    if (sf.failed() || headerSize <= 0 || headerSize > kMaxHeaderSize) {
      scan.truncated = true;
      scan.damaged = true;
      return;
    }
    // sf.pos() is the number of bytes the size itself took. For a block at 8 with a one-byte size,
    // the body starts at 13.
    const qint64 bodyStart = pos + 4 + sf.pos();
    const QByteArray body = in.read(bodyStart, headerSize);
    if (body.size() < headerSize) {
      scan.truncated = true;
      return;
    }
    {
      const QByteArray crcBytes = in.read(pos, 4);
      Fields crcField(crcBytes);
      const quint32 stored = quint32(crcField.le(4));
      // The checksum covers the size field as well as the body, hence the start at pos + 4 and the
      // added sf.pos().
      const QByteArray covered = in.read(pos + 4, sf.pos() + headerSize);
      if (UpdateCRC32(0, covered.constData(), covered.size()) != stored) {
        scan.damaged = true;
      }
    }
    Fields h(body);
    const quint64 type = h.vint();
    const quint64 common = h.vint();
    // Both sizes are optional, but when present they come in this order, before the fields of the
    // particular block type.
    const qint64 extraSize = (common & 0x0001) ? qint64(h.vint()) : 0;
    const qint64 dataSize = (common & 0x0002) ? qint64(h.vint()) : 0;
    if (h.failed() || extraSize < 0 || extraSize > headerSize || dataSize < 0) {
      scan.truncated = true;
      return;
    }
    if (type == 1) {
      scan.isVolume = h.vint() & 0x0001;
      scan.ok = true;
    } else if (type == 4) {
      // The encryption block comes ahead of the main header, so ok is set here; isVolume keeps its
      // default because the main header is never reached.
      scan.ok = true;
      scan.headersEncrypted = true;
      return;
    } else if (type == 2) {
      RarHeaderEntry e;
      const quint64 fileFlags = h.vint();
      e.unpackedSize = qint64(h.vint());
      h.vint(); // attributes
      // Flagged fields have to be consumed even when unused, or everything after them would be
      // read four bytes early.
      if (fileFlags & 0x0002) {
        h.le(4);
      }
      if (fileFlags & 0x0004) {
        e.crc32 = quint32(h.le(4));
        e.hasCrc = true;
      }
      const quint64 compression = h.vint();
      h.vint(); // host OS
      const qint64 nameLen = qint64(h.vint());
      const QByteArray name = h.bytes(nameLen);
      if (h.failed()) {
        scan.truncated = true;
        return;
      }
      e.name = QString::fromUtf8(name);
      e.name.replace('\\', '/');
      e.directory = fileFlags & 0x0001;
      e.stored = ((compression >> 7) & 0x7) == 0;
      e.splitBefore = common & 0x0008;
      e.splitAfter = common & 0x0010;
      e.packedSize = dataSize;
      e.dataOffset = bodyStart + headerSize;
      // Extra records: a file encryption record (type 1) marks the entry encrypted.
      Fields x(body, headerSize - extraSize);
      while (!x.failed() && x.pos() < headerSize) {
        const qint64 recSize = qint64(x.vint());
        const qint64 recStart = x.pos();
        // Against what is left: a size read from the archive may be any
        // 64-bit value, and added to the position it would overflow.
        if (x.failed() || recSize <= 0 || recSize > headerSize - recStart) {
          break;
        }
        const quint64 recType = x.vint();
        if (recType == 0x05) {
          e.redirect = true;
          const quint64 kind = x.vint();
          x.vint(); // flags
          const QByteArray target = x.bytes(qint64(x.vint()));
          e.symlink = kind >= 1 && kind <= 3;
          e.hardlink = kind == 4;
          e.linkTarget = QString::fromUtf8(target);
        } else if (recType == 0x04) {
          x.vint(); // flags
          const quint64 version = x.vint();
          if (!x.failed() && version > 0) {
            e.name += ';' + QString::number(version); // an old version, as unrar names it
          }
        } else if (recType == 0x01) {
          e.encrypted = true;
          x.vint(); // version
          if (x.vint() & 0x0002) {
            e.hasCrc = false; // the stored checksum is keyed by the password
          }
        }
        // Goes by the declared record size, not by what was parsed, so unknown record types and
        // unread fields are skipped.
        x.seek(recStart + recSize);
      }
      scan.entries.append(e);
    } else if (type == 5) {
      scan.moreVolumes = h.vint() & 0x0001;
      sawEnd = true;
      break;
    }
    if (!stepPastData(pos, bodyStart + headerSize, dataSize, in.size())) {
      break;
    }
  }
  if (pos > in.size()) {
    scan.truncated = true;
  }
  if (!sawEnd && scan.isVolume && !scan.entries.isEmpty() && scan.entries.last().splitAfter) {
    scan.moreVolumes = true;
  }
}

} // namespace

bool hasRarSignature(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return false;
  }
  // Eight bytes suffice for both formats; the shorter RAR4 signature is matched as a prefix.
  const QByteArray head = f.read(8);
  return head.startsWith(kRar4Signature) || head == kRar5Signature;
}

namespace {

// Expects a fresh scan: entries are appended, and format stays 0 when there is no signature at
// base.
void scanAt(ConcatReader &in, qint64 base, RarHeaderScan &scan) {
  in.setBase(base);
  const QByteArray sig = in.read(0, 8);
  if (sig == kRar5Signature) {
    scan.format = 5;
    scanRar5(in, scan);
  } else if (sig.startsWith(kRar4Signature)) {
    scan.format = 4;
    scanRar4(in, scan);
  }
  // The scanners count from the signature. Adding base turns the offsets into positions in the
  // whole stream, so a reader need not know about the stub.
  for (RarHeaderEntry &e : scan.entries) {
    e.dataOffset = e.dataOffset < 0 ? e.dataOffset : e.dataOffset + base;
  }
  scan.archiveOffset = base;
}

} // namespace

RarHeaderScan scanRarHeaders(const QStringList &pieces) {
  RarHeaderScan scan;
  ConcatReader in(pieces);
  scanAt(in, 0, scan);
  // Only a lone file is searched for a stub; several pieces must start with a signature.
  if (scan.format != 0 || pieces.size() != 1) {
    return scan;
  }
  // A self-extracting archive: the first signature behind the stub that
  // starts a readable archive (the stub's code may hold the bytes too).
  const QByteArray head = in.read(0, kMaxSfxSize);
  for (qsizetype at = head.indexOf("Rar!\x1a\x07"); at > 0;
       at = head.indexOf("Rar!\x1a\x07", at + 1)) {
    // A new scan for each position, so entries and flags of a false match do not leak into the
    // next one.
    RarHeaderScan candidate;
    scanAt(in, at, candidate);
    if (candidate.ok) {
      return candidate;
    }
  }
  return scan;
}

// An archive that starts at offset 0 is an ordinary one. One with encrypted headers still counts,
// as its scan sets ok.
bool isSelfExtractingRar(const QString &path) {
  const RarHeaderScan scan = scanRarHeaders({path});
  return scan.ok && scan.archiveOffset > 0;
}

QString nextRarVolumeName(const QString &current, bool newNumbering) {
  static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression oldNext(QStringLiteral("^(.*\\.)([r-z])(\\d\\d)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression numbered(QStringLiteral("^(.*\\.)(\\d{3,})$"));
  QRegularExpressionMatch m = part.match(current);
  // A name in the part style without new numbering falls through to the next rule: a.part1.rar
  // gives a.part1.r00.
  if (m.hasMatch() && newNumbering) {
    const QString digits = m.captured(2);
    return m.captured(1) +
           QString::number(digits.toLongLong() + 1).rightJustified(digits.size(), QChar('0')) +
           m.captured(3);
  }
  if (current.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive)) {
    const bool upper = current.endsWith(QLatin1String(".RAR"));
    return current.left(current.size() - 3) + (upper ? "R00" : "r00");
  }
  m = oldNext.match(current);
  if (m.hasMatch()) {
    int n = m.captured(3).toInt() + 1;
    QChar letter = m.captured(2)[0];
    // The counter has two digits, so r99 wraps to 00 under the next letter, s00. The letter keeps
    // its case.
    if (n > 99) {
      n = 0;
      letter = QChar(letter.unicode() + 1);
    }
    return m.captured(1) + letter + QString::number(n).rightJustified(2, QChar('0'));
  }
  m = numbered.match(current);
  if (m.hasMatch()) {
    const QString digits = m.captured(2);
    return m.captured(1) +
           QString::number(digits.toLongLong() + 1).rightJustified(digits.size(), QChar('0'));
  }
  return {};
}
