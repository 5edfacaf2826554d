#include "foundation/BufferedStreamReader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

TBufferedStreamReader::TBufferedStreamReader(QByteArrayView Memory) : m_atEnd(true) {
  if (!Memory.isEmpty()) {
    m_pos = Memory.data();
    m_end = m_pos + Memory.size();
  }
}

TBufferedStreamReader::TBufferedStreamReader(QIODevice &Device, qint64 BufferSize)
    : m_device(&Device), m_bufferSize(BufferSize > 0 ? BufferSize : DefaultBufferSize) {}

qint64 TBufferedStreamReader::readLnSlow(QByteArrayView &Line) {
  for (;;) {
    const char *lf =
        m_pos < m_end ? static_cast<const char *>(std::memchr(m_pos, '\n', size_t(m_end - m_pos)))
                      : nullptr;
    if (lf || (m_atEnd && m_pos < m_end)) {
      const char *begin = m_pos;
      const char *stop = lf ? lf : m_end;
      m_pos = lf ? lf + 1 : m_end;
      if (m_skipping) {
        m_skipping = !lf;
        m_plainLine = plainLine();
        continue;
      }
      if (m_maxLine > 0 && stop - begin > m_maxLine) {
        stop = begin + m_maxLine; // only reached when the line ends in the buffer
      }
      return deliver(begin, stop, Line);
    }
    if (m_atEnd) {
      Line = QByteArrayView();
      return -1;
    }
    if (m_maxLine > 0 && !m_skipping && m_end - m_pos >= m_maxLine) {
      // Too long a line: its start is the line, the rest is skipped.
      m_scratch = QByteArray(m_pos, m_maxLine);
      m_pos = m_end;
      m_skipping = true;
      m_plainLine = plainLine();
      return deliver(m_scratch.constData(), m_scratch.constData() + m_scratch.size(), Line);
    }
    refill();
  }
}

// Keeps the line begun at the buffer's start and reads more behind it (at
// least as much again, so a long line is copied only a few times); sets
// m_atEnd when the device has nothing more.
void TBufferedStreamReader::refill() {
  const qsizetype kept = m_skipping ? 0 : m_end - m_pos;
  const qint64 want = std::max<qint64>(m_bufferSize, kept);
  QByteArray next(qsizetype(want + kept), Qt::Uninitialized);
  if (kept > 0) {
    std::memcpy(next.data(), m_pos, size_t(kept));
  }
  const qint64 got = m_device->read(next.data() + kept, want);
  if (got < 0) {
    m_failed = true;
  }
  if (got <= 0) {
    m_atEnd = true;
  }
  next.truncate(kept + qMax<qint64>(got, 0));
  m_buffer = std::move(next);
  m_pos = m_buffer.constData();
  m_end = m_pos + m_buffer.size();
}

qint64 TBufferedStreamReader::deliverWithoutCRs(const char *Begin, const char *End,
                                                QByteArrayView &Line) {
  QByteArray line;
  line.reserve(End - Begin);
  for (const char *p = Begin; p < End; ++p) {
    if (*p != '\r') {
      line.append(*p);
    }
  }
  m_scratch = std::move(line);
  Line = QByteArrayView(m_scratch);
  return Line.size();
}
