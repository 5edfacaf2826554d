#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <limits>

class QIODevice;

// The line reader of the article decoders, the encoding detection and the
// SFV reader. LF ends a line and a CR is dropped wherever it stands, so CR LF,
// LF and LF CR breaks all give the same lines; a last line without LF is a
// line too. It reads bytes already in memory in place (an article body), or a
// device (a file) through a read-ahead buffer.
class TBufferedStreamReader {
public:
  static constexpr qint64 DefaultBufferSize = 61440;

  // Memory must outlive the reader.
  explicit TBufferedStreamReader(QByteArrayView Memory);
  // Reads from the device's current position; a BufferSize <= 0 takes the
  // default.
  explicit TBufferedStreamReader(QIODevice &Device, qint64 BufferSize = DefaultBufferSize);
  TBufferedStreamReader(const TBufferedStreamReader &) = delete;
  TBufferedStreamReader &operator=(const TBufferedStreamReader &) = delete;

  // The next line without its end: returns its length (0 for an empty line),
  // or -1 at the end of the input. Line is valid until the next call.
  qint64 ReadLn(QByteArrayView &Line) {
    // Inline for a line that ends in the buffer: the decoders' loop.
    const char *lf = static_cast<const char *>(std::memchr(m_pos, '\n', size_t(m_end - m_pos)));
    if (lf && lf - m_pos <= m_plainLine) {
      const char *begin = m_pos;
      m_pos = lf + 1;
      return deliver(begin, lf, Line);
    }
    return readLnSlow(Line);
  }

  // A line of a device longer than Max bytes is cut to its first Max bytes
  // and the rest of it skipped (input from outside bounds what it takes);
  // 0, the default, sets no limit.
  void setMaxLineLength(qsizetype Max) {
    m_maxLine = Max;
    m_plainLine = plainLine();
  }
  // A read of the device failed; the input ended there.
  bool failed() const { return m_failed; }

private:
  qint64 readLnSlow(QByteArrayView &Line);
  // The longest line the inline step takes (-1 while a cut line's rest is
  // skipped).
  qsizetype plainLine() const {
    return m_skipping ? -1 : m_maxLine > 0 ? m_maxLine : std::numeric_limits<qsizetype>::max();
  }
  void refill();
  // The line between Begin and End, its CRs dropped.
  qint64 deliver(const char *Begin, const char *End, QByteArrayView &Line) {
    while (End > Begin && End[-1] == '\r') {
      --End;
    }
    while (Begin < End && *Begin == '\r') {
      ++Begin;
    }
    if (Begin < End && std::memchr(Begin, '\r', size_t(End - Begin))) {
      return deliverWithoutCRs(Begin, End, Line);
    }
    Line = QByteArrayView(Begin, End - Begin);
    return Line.size();
  }
  qint64 deliverWithoutCRs(const char *Begin, const char *End, QByteArrayView &Line);

  const char *m_pos = "";
  const char *m_end = m_pos;
  QIODevice *m_device = nullptr;
  QByteArray m_buffer;  // device input: the line begun and what follows it
  QByteArray m_scratch; // a line with a CR inside, without it
  qint64 m_bufferSize = DefaultBufferSize;
  qsizetype m_maxLine = 0;
  bool m_skipping = false; // the rest of a line that was cut
  qsizetype m_plainLine = plainLine();
  bool m_atEnd = false;
  bool m_failed = false;
};
