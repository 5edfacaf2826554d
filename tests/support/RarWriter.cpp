/*
 * Writes RAR4 and RAR5 archives byte by byte, with entries stored uncompressed, optionally
 * encrypted and split over volumes. RarWriter::write() works in two passes. The first encrypts
 * each entry as a whole and cuts it into Piece records, one list per volume; the second turns each
 * list into a file of marker, main header, file headers with their data, and end block. The number
 * of volumes must be known before the second pass, because names and flags depend on it. Salts are
 * random, so encrypted archives differ from run to run.
 */
#include "support/RarWriter.h"

#include <QFile>

#include <algorithm>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

namespace {

// Arrays rather than string literals, so that sizeof gives exactly the 7 and 8 bytes to write,
// inner zeros included.
constexpr char kRar4Marker[] = {0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00};
constexpr char kRar5Marker[] = {0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x01, 0x00};
constexpr quint32 kDosTime = (40u << 25) | (1u << 21) | (1u << 16); // 2020-01-01 00:00

quint32 crc32Of(const QByteArray &bytes) {
  return static_cast<quint32>(
      crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), bytes.size()));
}

// Low byte first, as RAR stores its fixed-size numbers: 0x1234 becomes 34 12.
void put16(QByteArray &out, quint32 v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The do loop makes zero take one byte rather than none.
void putVint(QByteArray &out, quint64 v) {
  do {
    quint8 b = v & 0x7f;
    v >>= 7;
    if (v != 0) {
      b |= 0x80;
    }
    out.append(char(b));
  } while (v != 0);
}

// One piece of an entry as it lands in one volume.
struct Piece {
  // Points into the list given to write(), so a piece must not outlive that call.
  const RarFixtureEntry *entry;
  // Already encrypted where a password is set.
  QByteArray packed; // this volume's share of the packed data
  bool splitBefore;
  bool splitAfter;
  // The RAR4 salt, empty for plain entries and for RAR5, which keeps its salt in rar5Crypt.
  QByteArray salt;
  QByteArray rar5Crypt; // RAR5 file encryption record, empty when plain
};

// CBC encryption with AES-256 for a 32-byte key and AES-128 otherwise. The input is filled up with
// zeros to a multiple of 16: 5 bytes get 11 more, 16 get none. A reader drops the filling by the
// unpacked size in the file header.
QByteArray aesEncrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) {
  const EVP_CIPHER *cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
  QByteArray padded = plain;
  padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
  QByteArray out(padded.size() + 16, '\0');
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  int total = 0;
  EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                     reinterpret_cast<const unsigned char *>(iv.constData()));
  // OpenSSL's own padding would add a whole extra block to the already filled data.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
                    reinterpret_cast<const unsigned char *>(padded.constData()), padded.size());
  total = len;
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + total, &len);
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  out.resize(total);
  return out;
}

// RAR5 key derivation: PBKDF2-HMAC-SHA256; the key after 2^lg2 rounds, the
// password check value 32 rounds later, folded to 8 bytes.
void deriveRar5Key(const QByteArray &password, const QByteArray &salt, int lg2Count,
                   QByteArray &key, QByteArray &check) {
  unsigned char u[32];
  unsigned int len = 0;
  QByteArray first = salt;
  // The number of the PBKDF2 block, 1 in big-endian form. One block is enough, as a SHA-256 result
  // has the 32 bytes the key needs.
  first.append(QByteArray::fromHex("00000001"));
  HMAC(EVP_sha256(), password.constData(), password.size(),
       reinterpret_cast<const unsigned char *>(first.constData()), first.size(), u, &len);
  QByteArray fn(reinterpret_cast<const char *>(u), 32);
  // The HMAC above was the first round, hence the minus one. With lg2Count 15 the values are taken
  // after 32768, 32784 and 32800 rounds; the first becomes the key and the third the check value.
  const int rounds[3] = {(1 << lg2Count) - 1, 16, 16};
  QByteArray values[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < rounds[i]; ++j) {
      HMAC(EVP_sha256(), password.constData(), password.size(), u, 32, u, &len);
      for (int k = 0; k < 32; ++k) {
        fn[k] = char(fn[k] ^ u[k]);
      }
    }
    values[i] = fn;
  }
  key = values[0];
  check = QByteArray(8, '\0');
  for (int i = 0; i < 32; ++i) {
    // Each check byte is the XOR of four bytes, for example byte 0 of bytes 0, 8, 16 and 24.
    check[i % 8] = char(check[i % 8] ^ values[2][i]);
  }
}

QByteArray rar4FileHeader(const Piece &piece) {
  const RarFixtureEntry &e = *piece.entry;
  QByteArray name = e.name.toUtf8();
  // RAR4 stores paths with backslashes.
  name.replace('/', '\\');
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
  // This flag says that a data size follows in the header, so that a reader can step over the
  // packed bytes.
  quint32 flags = 0x8000;
  if (piece.splitBefore) {
    flags |= 0x01;
  }
  if (piece.splitAfter) {
    flags |= 0x02;
  }
  // flagEncrypted alone sets the mark while the data stays plain and no salt is written.
  if (e.flagEncrypted || !piece.salt.isEmpty()) {
    flags |= 0x04;
  }
  if (e.directory) {
    flags |= 0xe0;
  }
  if (!ascii) {
    flags |= 0x200; // UTF-8 name without the legacy encoded copy
  }
  if (!piece.salt.isEmpty()) {
    flags |= 0x400;
  }
  // A piece that continues in the next volume carries the checksum of its own packed bytes, the
  // last piece that of the whole unpacked entry. Ten plain bytes cut into 4, 4 and 2 thus get two
  // part checksums and then one over all ten.
  const quint32 crc = piece.splitAfter ? crc32Of(piece.packed) : crc32Of(e.data);
  QByteArray body;
  body.append(char(0x74));
  put16(body, flags);
  put16(body, 0); // size, patched below
  put32(body, piece.packed.size());
  put32(body, e.data.size());
  body.append(char(2)); // host OS: Win32
  put32(body, e.directory ? 0 : crc);
  put32(body, kDosTime);
  body.append(char(29));   // version 2.9
  body.append(char(0x30)); // stored
  put16(body, name.size());
  put32(body, e.directory ? 0x10 : 0x20);
  body.append(name);
  body.append(piece.salt);
  // The size counts the two checksum bytes put in front later. A plain entry named "a.bin" has a
  // body of 35 bytes, so 37 is stored. It sits at offset 3, after the type and flags, and must be
  // patched before the checksum is taken over it.
  const quint32 size = body.size() + 2;
  body[3] = char(size & 0xff);
  body[4] = char(size >> 8);
  QByteArray out;
  put16(out, crc32Of(body) & 0xffff);
  return out + body;
}

QByteArray rar4Block(quint8 type, quint32 flags, const QByteArray &fields) {
  QByteArray body;
  body.append(char(type));
  put16(body, flags);
  // The 7 covers checksum (2), type (1), flags (2) and this size (2); the main header with 6 bytes
  // of fields gives 13.
  put16(body, fields.size() + 7);
  body.append(fields);
  QByteArray out;
  put16(out, crc32Of(body) & 0xffff);
  return out + body;
}

// A RAR5 block: CRC32, size, type, flags, [extra size], [data size], fields, extra.
QByteArray rar5Block(quint64 type, quint64 flags, const QByteArray &fields,
                     const QByteArray &extra = {}, qint64 dataSize = -1) {
  QByteArray body;
  putVint(body, type);
  // The bits for the extra area and the data are derived here, so callers pass just the others. A
  // dataSize of 0 still writes the field; -1 leaves it out.
  putVint(body, flags | (extra.isEmpty() ? 0 : 0x0001) | (dataSize >= 0 ? 0x0002 : 0));
  if (!extra.isEmpty()) {
    putVint(body, extra.size());
  }
  if (dataSize >= 0) {
    putVint(body, dataSize);
  }
  body.append(fields);
  body.append(extra);
  // The size counts from the type onwards, neither itself nor the checksum, yet the checksum
  // covers the size as well.
  QByteArray sized;
  putVint(sized, body.size());
  sized.append(body);
  QByteArray out;
  put32(out, crc32Of(sized));
  return out + sized;
}

QByteArray rar5FileHeader(const Piece &piece) {
  const RarFixtureEntry &e = *piece.entry;
  const QByteArray name = e.name.toUtf8();
  quint64 common = 0;
  if (piece.splitBefore) {
    common |= 0x0008;
  }
  if (piece.splitAfter) {
    common |= 0x0010;
  }
  QByteArray fields;
  putVint(fields, (e.directory ? 0x0001 : 0) | 0x0004); // CRC32 present
  putVint(fields, e.data.size());
  putVint(fields, e.directory ? 0x10 : 0x20);
  // Same rule as in RAR4: part checksum while the entry goes on, whole checksum in its last piece.
  put32(fields, piece.splitAfter ? crc32Of(piece.packed) : crc32Of(e.data));
  putVint(fields, 0); // stored, version 0
  putVint(fields, 0); // host OS: Windows
  putVint(fields, name.size());
  fields.append(name);
  QByteArray extra;
  if (!piece.rar5Crypt.isEmpty() || e.flagEncrypted) {
    // File encryption record; a flagged-only entry gets one without a check value.
    QByteArray record;
    putVint(record, 0x01);
    if (!piece.rar5Crypt.isEmpty()) {
      record.append(piece.rar5Crypt);
    } else {
      putVint(record, 0); // version
      putVint(record, 0); // flags
      record.append(char(15));
      // Fills the room of a 16-byte salt and a 16-byte IV, so the record has its full length
      // although the data is not encrypted.
      record.append(QByteArray(32, 's'));
    }
    putVint(extra, record.size());
    extra.append(record);
  }
  return rar5Block(2, common, fields, extra, piece.packed.size());
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// For the second volume (index 1) the schemes give ".r00", ".part2.rar" and ".002". PartN pads to
// the digits of volumeCount, so a set of twelve has ".part02.rar" and sorts by name. The format
// has no influence.
QString RarWriter::volumeName(const QString &basePath, RarFixtureOptions::Naming naming, int index,
                              int volumeCount, RarFixtureOptions::Format) {
  switch (naming) {
  case RarFixtureOptions::Naming::OldStyle:
    return index == 0 ? basePath + ".rar"
                      : basePath + QString(".r%1").arg(index - 1, 2, 10, QChar('0'));
  case RarFixtureOptions::Naming::PartN: {
    const int width = std::max(1, int(QString::number(volumeCount).size()));
    return basePath + QString(".part%1.rar").arg(index + 1, width, 10, QChar('0'));
  }
  case RarFixtureOptions::Naming::Numbered:
    return basePath + QString(".%1").arg(index + 1, 3, 10, QChar('0'));
  }
  return {};
}

// Hashes password (UTF-16, low byte first), salt and a 3-byte round counter 262144 times into one
// running SHA-1. The IV is gathered on the way and the key comes from the final digest.
void RarWriter::deriveRar3Key(const QString &password, const QByteArray &salt, QByteArray &key,
                              QByteArray &iv) {
  QByteArray seed;
  for (QChar c : password) {
    put16(seed, c.unicode());
  }
  seed.append(salt);
  constexpr int kRounds = 0x40000;
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  EVP_MD_CTX *copy = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  iv = QByteArray(16, '\0');
  for (int i = 0; i < kRounds; ++i) {
    EVP_DigestUpdate(ctx, seed.constData(), seed.size());
    const unsigned char counter[3] = {static_cast<unsigned char>(i),
                                      static_cast<unsigned char>(i >> 8),
                                      static_cast<unsigned char>(i >> 16)};
    EVP_DigestUpdate(ctx, counter, 3);
    // True every 16384 rounds, 16 times in total, each giving one IV byte. The digest is finished
    // on a copy, because finishing ctx itself would end the running hash.
    if (i % (kRounds / 16) == 0) {
      EVP_MD_CTX_copy_ex(copy, ctx);
      EVP_DigestFinal_ex(copy, digest, &digestLen);
      iv[i / (kRounds / 16)] = char(digest[19]);
    }
  }
  EVP_DigestFinal_ex(ctx, digest, &digestLen);
  EVP_MD_CTX_free(copy);
  EVP_MD_CTX_free(ctx);
  key = QByteArray(16, '\0');
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      // Reverses the bytes within each word of the digest: key[0] is digest[3] and key[4] is
      // digest[7].
      key[w * 4 + b] = char(digest[w * 4 + 3 - b]); // words are little-endian
    }
  }
}

QStringList RarWriter::write(const QString &basePath, const QList<RarFixtureEntry> &entries,
                             const RarFixtureOptions &options) {
  const bool rar5 = options.format == RarFixtureOptions::Format::Rar5;
  // A volumeDataSize of 0 or less means no limit, so a single volume takes everything. The limit
  // counts packed entry bytes, not headers.
  const qint64 capacity = options.volumeDataSize > 0 ? options.volumeDataSize : -1;

  // Lay the entries out over the volumes.
  QList<QList<Piece>> volumes(1);
  qint64 left = capacity;
  for (const RarFixtureEntry &e : entries) {
    QByteArray packed = e.data;
    QByteArray salt;
    QByteArray rar5Crypt;
    if (!options.password.isEmpty() && !e.directory && !rar5) {
      // One salt per entry, made before the split, so the pieces of an entry share it and form one
      // continuous cipher stream.
      salt = QByteArray(8, '\0');
      RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size());
      QByteArray key;
      QByteArray iv;
      deriveRar3Key(options.password, salt, key, iv);
      packed = aesEncrypt(e.data, key, iv);
    } else if (!options.password.isEmpty() && !e.directory) {
      constexpr int kLg2Count = 15;
      QByteArray rar5Salt(16, '\0');
      QByteArray iv(16, '\0');
      RAND_bytes(reinterpret_cast<unsigned char *>(rar5Salt.data()), rar5Salt.size());
      RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), iv.size());
      QByteArray key;
      QByteArray check;
      deriveRar5Key(options.password.toUtf8(), rar5Salt, kLg2Count, key, check);
      packed = aesEncrypt(e.data, key, iv);
      unsigned char sum[32];
      SHA256(reinterpret_cast<const unsigned char *>(check.constData()), check.size(), sum);
      putVint(rar5Crypt, 0);      // version: AES-256
      putVint(rar5Crypt, 0x0001); // password check present, plain CRC32
      rar5Crypt.append(char(kLg2Count));
      rar5Crypt.append(rar5Salt);
      rar5Crypt.append(iv);
      rar5Crypt.append(check);
      // The first 4 bytes of the check value's SHA-256 let a reader tell a damaged check value
      // from a wrong password.
      rar5Crypt.append(reinterpret_cast<const char *>(sum), 4);
    }
    qint64 offset = 0;
    // Runs at least once, so empty files and folders get a piece too. With a limit of 100, entries
    // of 150 and 30 bytes give 100 in the first volume, then 50 and 30 in the second.
    do {
      // A new volume is opened only when bytes remain to be placed; an empty entry still goes into
      // a full one, and no volume ends up empty at the end.
      if (capacity > 0 && left == 0 && packed.size() > offset) {
        volumes.append(QList<Piece>());
        left = capacity;
      }
      const qint64 n =
          capacity > 0 ? std::min<qint64>(left, packed.size() - offset) : packed.size() - offset;
      Piece piece{&e,       packed.mid(offset, n), offset > 0, offset + n < packed.size(), salt,
                  rar5Crypt};
      volumes.last().append(piece);
      offset += n;
      if (capacity > 0) {
        left -= n;
      }
    } while (offset < packed.size());
  }

  QStringList paths;
  const int count = volumes.size();
  const bool multi = count > 1;
  for (int v = 0; v < count; ++v) {
    QByteArray out;
    const bool last = v == count - 1;
    if (rar5) {
      out.append(kRar5Marker, sizeof kRar5Marker);
      QByteArray main;
      quint64 archiveFlags = multi ? 0x0001 : 0;
      if (multi && v > 0) {
        archiveFlags |= 0x0002;
      }
      putVint(main, archiveFlags);
      // The first volume leaves its number out; the second writes 1. Flag 0x0002 above announces
      // the field.
      if (multi && v > 0) {
        putVint(main, v);
      }
      out.append(rar5Block(1, 0, main));
      for (const Piece &p : volumes[v]) {
        out.append(rar5FileHeader(p));
        out.append(p.packed);
      }
      QByteArray end;
      // The bit tells a reader to go on with the next volume.
      putVint(end, last ? 0 : 0x0001);
      out.append(rar5Block(5, 0, end));
    } else {
      out.append(kRar4Marker, sizeof kRar4Marker);
      quint32 mainFlags = 0;
      if (multi) {
        mainFlags |= 0x0001;
        // Marks the first volume of a set; 0x0010 below marks the ".partN.rar" naming.
        if (v == 0) {
          mainFlags |= 0x0100;
        }
        if (options.naming == RarFixtureOptions::Naming::PartN) {
          mainFlags |= 0x0010;
        }
      }
      // Sets the mark alone; the headers that follow are still written in plain form.
      if (options.flagHeadersEncrypted) {
        mainFlags |= 0x0080;
      }
      out.append(rar4Block(0x73, mainFlags, QByteArray(6, '\0')));
      for (const Piece &p : volumes[v]) {
        out.append(rar4FileHeader(p));
        out.append(p.packed);
      }
      QByteArray volNumber;
      put16(volNumber, v);
      // 0x0008 announces the volume number, counted from 0, in the block's fields.
      out.append(rar4Block(0x7b, (last ? 0 : 0x0001) | 0x0008, volNumber));
    }
    // A lone archive doesn't go through volumeName(): PartN then gives ".rar", not ".part1.rar".
    const QString path =
        multi ? volumeName(basePath, options.naming, v, count, options.format)
              : (options.naming == RarFixtureOptions::Naming::Numbered ? basePath + ".001"
                                                                       : basePath + ".rar");
    // Volumes written before the failure stay on disk; the empty list is the caller's sign of it.
    if (!writeFile(path, out)) {
      return {};
    }
    paths.append(path);
  }
  return paths;
}
