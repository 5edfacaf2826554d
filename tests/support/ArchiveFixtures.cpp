/*
 * Builds a ZIP on disk through libarchive, and a gzip member in memory by putting a handmade
 * header and trailer around zlib's raw deflate output. The two functions share nothing; both hold
 * their input and, for gzip, the result wholly in memory.
 */
#include "support/ArchiveFixtures.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries, bool stored) {
  archive *a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, stored ? "zip:compression=store" : "zip:compression=deflate");
  bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
  // The first failure leaves ok false and ends the loop, but the archive is still closed and freed
  // below.
  for (const ZipFixtureEntry &e : entries) {
    if (!ok) {
      break;
    }
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, e.name.constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, e.data.size());
    ok = archive_write_header(a, entry) == ARCHIVE_OK &&
         archive_write_data(a, e.data.constData(), size_t(e.data.size())) == e.data.size();
    archive_entry_free(entry);
  }
  // Closing writes the ZIP's central directory, so it can fail too. It stands before && ok so that
  // it runs even after an earlier error.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

QByteArray gzipFixture(const QByteArray &data, const QByteArray &storedName) {
  QByteArray out("\x1f\x8b\x08", 3);
  out += char(storedName.isEmpty() ? 0 : 0x08); // FNAME
  out += QByteArray(4, '\0');                   // no time
  out += '\0';                                  // no extra flags
  out += '\x03';                                // Unix
  if (!storedName.isEmpty()) {
    out += storedName + '\0';
  }
  z_stream z{};
  // Negative window bits give raw deflate without zlib's own header and trailer, as the gzip ones
  // are written by hand.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is the worst-case size, so the single Z_FINISH call has room to complete; the
  // buffer is then cut to total_out.
  QByteArray deflated(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(deflated.data());
  z.avail_out = uInt(deflated.size());
  deflate(&z, Z_FINISH);
  deflated.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  out += deflated;
  const quint32 crc =
      quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
  // The trailer is little-endian: a length of 300 (0x12C) is written as 2C 01 00 00.
  for (const quint32 v : {crc, quint32(data.size())}) {
    for (int i = 0; i < 4; ++i) {
      out += char((v >> (8 * i)) & 0xFF);
    }
  }
  return out;
}
