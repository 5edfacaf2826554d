#pragma once

#include <QList>
#include <QString>

#include <vector>

// Reads the data of a stored (uncompressed) RAR entry straight from its
// volumes: each part is a byte range of one volume file, found by the header
// scan. Large reads into one buffer that stays in the cache while the caller
// checks and writes it; the kernel is told to read ahead, so a cold read from
// disk overlaps the writing. (Plain reads rather than a mapping: a volume cut
// short while it is read gives an error here, not a crash.)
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

  // Points data at the next bytes and returns their count, valid until the
  // next call; 0 at the end, -1 when a volume cannot be opened, is shorter
  // than its headers say or cannot be read (errorString() tells which).
  qint64 next(const char *&data);
  QString errorString() const { return m_error; }

private:
  bool openSpan();

  QList<Span> m_spans;
  int m_span = -1;
  int m_fd = -1;
  qint64 m_spanDone = 0;    // bytes of the current span handed out
  qint64 m_advisedUpTo = 0; // span-relative end of the range asked to be read ahead
  std::vector<char> m_buffer;
  QString m_error;
};
