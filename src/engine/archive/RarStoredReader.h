#pragma once

#include <QList>
#include <QString>

#include <functional>

// Copies the data of a stored (uncompressed) RAR entry straight from its
// volumes into a file: each part is a byte range of one volume file, found by
// the header scan. The entry is cut into chunks that a few worker threads take
// in turn, whatever volumes a chunk runs across; each worker reads its chunk
// into a small buffer of its own, takes the chunk's CRC-32 while the bytes are
// still in the processor's cache and writes them at their place in the
// output. Several reads in flight, and the kernel asked to read a few chunks
// ahead of them (across volume ends too), keep a cold disk busy; every byte
// passes through memory once. The chunks' CRCs are folded into the entry's in order
// at the end. (Plain reads rather than a mapping: a volume cut short while it
// is read gives an error here, not a crash.)
class RarStoredReader {
public:
  struct Span {
    QString path;
    qint64 offset = 0;
    qint64 length = 0;
  };

  explicit RarStoredReader(QList<Span> spans);

  // The sum of the spans' lengths: the entry's size as its headers give it.
  qint64 totalLength() const;

  // Copies every span to fd, the entry's first byte at the file's offset 0,
  // and sets crc to the CRC-32 of the data. onProgress runs on this thread
  // every few milliseconds with the bytes copied so far, and once at the end
  // with all of them; false from it stops the copy. Returns the bytes copied,
  // or -1 when a volume cannot be opened, is shorter than its headers say or
  // cannot be read, on a write error or a stop (errorString() tells which: the
  // first error stops the other workers and wins); fd may then hold a part.
  qint64 copyTo(int fd, quint32 &crc, const std::function<bool(qint64)> &onProgress);

  QString errorString() const { return m_error; }
  // What stopped the last copyTo() that failed.
  enum class Failure { None, Source, Write, Stopped };
  Failure failure() const { return m_failure; }

  // Bytes per chunk and the most workers that copy at once.
  static constexpr qint64 kChunk = 512 * 1024;
  static constexpr unsigned kMaxWorkers = 8;

private:
  QList<Span> m_spans;
  QString m_error;
  Failure m_failure = Failure::None;
};
