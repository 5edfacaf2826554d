/*
 * Bridges the generated postings to Qt: contents as a byte array, their checksum, and the file or
 * its NZB on disk. Both writers go through QSaveFile, so the target path changes only when
 * commit() succeeds.
 */
#include "support/GeneratedFiles.h"

#include <QFile>
#include <QSaveFile>

namespace testsupport {

QByteArray generatedFile(const GeneratedPosting &posting) {
  QByteArray bytes(static_cast<qsizetype>(posting.fileSize), Qt::Uninitialized);
  fillGenerated(posting.seed, 0, reinterpret_cast<std::uint8_t *>(bytes.data()),
                static_cast<std::size_t>(bytes.size()));
  return bytes;
}

quint32 generatedFileCrc32(const GeneratedPosting &posting) {
  return generatedCrc32(posting.seed, 0, posting.fileSize);
}

bool writeGeneratedFile(const QString &path, const GeneratedPosting &posting) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  constexpr std::uint64_t kChunk = 1 << 20;
  QByteArray buffer;
  // Each chunk is generated from its own offset, so at most 1 MiB is held in memory however large
  // the file is.
  for (std::uint64_t offset = 0; offset < posting.fileSize; offset += kChunk) {
    const std::uint64_t length = std::min(kChunk, posting.fileSize - offset);
    buffer.resize(static_cast<qsizetype>(length));
    fillGenerated(posting.seed, offset, reinterpret_cast<std::uint8_t *>(buffer.data()),
                  static_cast<std::size_t>(length));
    if (file.write(buffer) != buffer.size()) {
      // Leaving without commit() discards the temporary file and keeps what was at path before.
      return false;
    }
  }
  return file.commit();
}

bool writeGeneratedNzb(const QString &path, const std::vector<GeneratedPosting> &postings,
                       const QString &group) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  const std::string nzb = generatedNzb(postings, group.toStdString());
  // The result isn't needed here: after a write error commit() returns false.
  file.write(nzb.data(), static_cast<qint64>(nzb.size()));
  return file.commit();
}

} // namespace testsupport
