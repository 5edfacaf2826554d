#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// Reads the data of a stored (uncompressed) RAR entry straight from its
// volumes: each part is a byte range of one volume file, found by the header
// scan. Large reads into a buffer that stays in the cache while its CRC-32 is
// taken; the kernel is told to read ahead, so a cold read from disk overlaps
// the checking and the writing. (Plain reads rather than a mapping: a volume
// cut short while it is read gives an error here, not a crash.)
class RarStoredReader {
public:
  struct Span {
    QString path;
    qint64 offset = 0;
    qint64 length = 0;
  };

  explicit RarStoredReader(QList<Span> spans);
  ~RarStoredReader();
  RarStoredReader(const RarStoredReader &) = delete;
  RarStoredReader &operator=(const RarStoredReader &) = delete;

  // The sum of the spans' lengths: the entry's size as its headers give it.
  qint64 totalLength() const;

  // Points data at the next bytes and returns their count, valid until the
  // next call; 0 at the end, -1 when a volume cannot be opened, is shorter
  // than its headers say or cannot be read (errorString() tells which).
  qint64 next(const char *&data);

  // Copies every span to fd and feeds the CRC-32 of the spans into crc. A
  // large entry is copied by the kernel (copy_file_range) on a second thread
  // while this one reads the same ranges for the CRC, so the data never
  // passes through our memory on its way out; where the kernel cannot copy
  // between the two files, the checked buffer is written. After each piece
  // onPiece gets the bytes checked so far; false from it stops the copy.
  // Returns the bytes copied, or -1 on a read or write error or a stop
  // (errorString() tells which); fd may then hold a part.
  qint64 copyTo(int fd, quint32 &crc, const std::function<bool(qint64)> &onPiece);

  QString errorString() const { return m_error; }

private:
  bool openSpan();
  // Reads the next piece into buffer (at least kPiece bytes): its size, 0 at
  // the end, -1 on error.
  qint64 readPiece(char *buffer);

  QList<Span> m_spans;
  int m_span = -1;
  int m_fd = -1;
  qint64 m_spanDone = 0;    // bytes of the current span handed out
  qint64 m_advisedUpTo = 0; // span-relative end of the range asked to be read ahead
  bool m_readsAhead = true; // false while a copier's thread reads ahead
  std::vector<char> m_buffer;
  QString m_error;
};
