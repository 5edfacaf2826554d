#include "foundation/BufferedStreamReader.h"

#include <cstring>
#include <new>

namespace {

[[noreturn]] void illegal(const char *operation) {
  throw EBufferedStreamReader(QLatin1String(operation) +
                              QLatin1String(": illegal operation on a buffered reader"));
}

// Appends n bytes, leaving out every CR.
inline void appendWithoutCR(QByteArray &line, const char *p, qint64 n) {
  while (n > 0) {
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(n)));
    const qint64 run = cr ? cr - p : n;
    if (run > 0) {
      line.append(p, run);
    }
    if (!cr) {
      return;
    }
    p = cr + 1;
    n -= run + 1;
  }
}

} // namespace

TBufferedStreamReader::TBufferedStreamReader(TStream *Stream, bool OwnsStream, qint64 BufferSize)
    : m_stream(Stream), m_cursor(nullptr), m_ownsStream(OwnsStream),
      m_bufferSize(BufferSize > 0 ? BufferSize : DefaultBufferSize), m_lineEnd("\n") {
  if (!m_stream) {
    throw EBufferedStreamReader(
        QStringLiteral("TBufferedStreamReader.Create: need a valid TFileStream"));
  }
  m_buffer.reset(new (std::nothrow) char[size_t(m_bufferSize)]);
  if (!m_buffer) {
    if (m_ownsStream) {
      delete m_stream;
    }
    throw EBufferedStreamReader(
        QStringLiteral("TBufferedStreamReader.Create: AllocBuffer out of memory"));
  }
  m_cursor = m_buffer.get();
}

TBufferedStreamReader::~TBufferedStreamReader() {
  if (m_ownsStream) {
    delete m_stream;
  }
}

void TBufferedStreamReader::fillBuffer() {
  m_cursor = m_buffer.get();
  m_avail = 0;
  m_avail = qMax<qint64>(m_stream->Read(m_buffer.get(), m_bufferSize), 0);
}

int TBufferedStreamReader::GetChar() {
  if (m_avail <= 0) {
    fillBuffer();
    if (m_avail <= 0) {
      return -1;
    }
  }
  --m_avail;
  return quint8(*m_cursor++);
}

qint64 TBufferedStreamReader::ReadLn(QByteArray &Line, bool StripLineEnd) {
  if (m_lineEnd != "\n") {
    return readLnAnyLineEnd(Line, StripLineEnd);
  }
  Line.resize(0);
  if (m_avail <= 0) {
    fillBuffer();
    if (m_avail <= 0) {
      return -1;
    }
  }
  // Scan the buffer for LF and copy whole runs, not byte by byte.
  for (;;) {
    const char *lf = static_cast<const char *>(std::memchr(m_cursor, '\n', size_t(m_avail)));
    const qint64 run = lf ? lf - m_cursor : m_avail;
    appendWithoutCR(Line, m_cursor, run);
    if (lf) {
      if (!StripLineEnd) {
        Line.append('\n');
      }
      m_cursor = lf + 1;
      m_avail -= run + 1;
      return Line.size();
    }
    m_avail = 0;
    fillBuffer();
    if (m_avail <= 0) {
      return Line.size();
    }
  }
}

// The general rule, for any terminator: CRs are dropped, and the line is
// complete when the stored characters end with LineEnd.
qint64 TBufferedStreamReader::readLnAnyLineEnd(QByteArray &Line, bool StripLineEnd) {
  Line.resize(0);
  int c = GetChar();
  if (c < 0) {
    return -1;
  }
  const qsizetype endSize = m_lineEnd.size();
  for (; c >= 0; c = GetChar()) {
    if (c == '\r') {
      continue;
    }
    Line.append(char(c));
    if (endSize > 0 && Line.endsWith(m_lineEnd)) {
      if (StripLineEnd) {
        Line.chop(endSize);
      }
      break;
    }
  }
  return Line.size();
}

qint64 TBufferedStreamReader::ReadPosition() {
  return m_stream->Position() - m_avail;
}

qint64 TBufferedStreamReader::Read(void *Buffer, qint64 Count) {
  char *out = static_cast<char *>(Buffer);
  qint64 done = 0;
  while (done < Count) {
    if (m_avail > 0) {
      const qint64 n = qMin(m_avail, Count - done);
      std::memcpy(out + done, m_cursor, size_t(n));
      m_cursor += n;
      m_avail -= n;
      done += n;
      continue;
    }
    if (Count - done >= m_bufferSize) {
      // A large read goes straight to the caller's memory.
      const qint64 n = m_stream->Read(out + done, Count - done);
      if (n <= 0) {
        break;
      }
      done += n;
      continue;
    }
    fillBuffer();
    if (m_avail <= 0) {
      break;
    }
  }
  return done;
}

QByteArray TBufferedStreamReader::ReadString(qint64 Count) {
  QByteArray text;
  if (Count > 0) {
    text.resize(Count);
    text.resize(Read(text.data(), Count));
  }
  return text;
}

QByteArray TBufferedStreamReader::ReadAll() {
  m_avail = 0;
  const qint64 size = m_stream->GetSize();
  m_stream->Seek(0, soFromBeginning);
  QByteArray all;
  if (size > 0) {
    all.resize(size);
    qint64 done = 0;
    while (done < size) {
      const qint64 n = m_stream->Read(all.data() + done, size - done);
      if (n <= 0) {
        break;
      }
      done += n;
    }
    all.resize(done);
  }
  return all;
}

qint64 TBufferedStreamReader::Seek(qint64 Offset, int Origin) {
  // Relative seeks count from the reader's position, not from the stream's,
  // which is ahead by what the buffer holds.
  if (Origin == soFromCurrent) {
    if (Offset == 0) {
      return ReadPosition();
    }
    Offset += ReadPosition();
    Origin = soFromBeginning;
  }
  m_avail = 0;
  return m_stream->Seek(Offset, Origin);
}

qint64 TBufferedStreamReader::GetSize() {
  return m_stream->GetSize();
}

void TBufferedStreamReader::SetLineEnd(const QByteArray &Text) {
  m_lineEnd = Text;
}

qint64 TBufferedStreamReader::Write(const void *, qint64) {
  illegal("Write");
}

void TBufferedStreamReader::SetSize(qint64) {
  illegal("SetSize");
}

void TBufferedStreamReader::WriteString(const QByteArray &) {
  illegal("WriteString");
}

void TBufferedStreamReader::PutChar(char) {
  illegal("PutChar");
}

void TBufferedStreamReader::PutLine(const QByteArray &) {
  illegal("PutLine");
}

void TBufferedStreamReader::Flush() {
  illegal("Flush");
}

void TBufferedStreamReader::FlushBuffer() {
  illegal("FlushBuffer");
}
