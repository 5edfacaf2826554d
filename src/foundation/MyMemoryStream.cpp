/*
 * Implements a stream over one heap block, with a position, a content size and a capacity that is
 * at least the size. Reads and seeks work on these fields alone, while writes and size changes
 * obtain room through SetCapacity, which leaves the allocation to Realloc. Failure to get memory
 * is thrown as EStreamError.
 */
#include "foundation/MyMemoryStream.h"

#include "foundation/FileStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void outOfMemory() {
  throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
}

} // namespace

qint64 TMyCustomMemoryStream::Read(void *Buffer, qint64 Count) {
  if (m_position < 0 || Count < 0) {
    return 0;
  }
  // Zero or negative when the position lies at or past the end, which reads as nothing.
  const qint64 available = m_size - m_position;
  if (available <= 0) {
    return 0;
  }
  const qint64 n = qMin(Count, available);
  if (n > 0) {
    std::memcpy(Buffer, m_memory + m_position, size_t(n));
  }
  m_position += n;
  return n;
}

// The position is not limited to the content: past the end a later Write fills the gap, and below
// zero Read and Write return 0.
qint64 TMyCustomMemoryStream::Seek(qint64 Offset, int Origin) {
  switch (Origin) {
  case soFromBeginning:
    m_position = Offset;
    break;
  case soFromCurrent:
    m_position += Offset;
    break;
  case soFromEnd:
    m_position = m_size + Offset;
    break;
  default:
    break;
  }
  return m_position;
}

void TMyCustomMemoryStream::SaveToStream(TStream &Dest) const {
  if (m_size > 0) {
    Dest.WriteBuffer(m_memory, m_size);
  }
}

void TMyCustomMemoryStream::SaveToFile(const QString &FileName) const {
  TFileStream file(FileName, TFileStream::Mode::Create);
  SaveToStream(file);
}

TMyMemoryStream::~TMyMemoryStream() {
  Clear();
}

qint64 TMyMemoryStream::Write(const void *Buffer, qint64 Count) {
  // The last test keeps the sum below from overflowing.
  if (m_position < 0 || Count < 0 || Count > std::numeric_limits<qint64>::max() - m_position) {
    return 0;
  }
  const qint64 end = m_position + Count;
  if (end <= 0) {
    return 0;
  }
  if (end > m_size) {
    if (end > m_capacity) {
      SetCapacity(end);
    }
    if (m_position > m_size) {
      // Clears the gap left by seeking past the end: with size 10, position 15 and 5 bytes to
      // write, bytes 10 to 14 become zero and the size 20.
      std::memset(m_memory + m_size, 0, size_t(m_position - m_size));
    }
    m_size = end;
  }
  std::memcpy(m_memory + m_position, Buffer, size_t(Count));
  m_position = end;
  return Count;
}

void TMyMemoryStream::SetSize(qint64 NewSize) {
  if (NewSize < 0) {
    outOfMemory();
  }
  const qint64 oldPosition = m_position;
  // Saved first, because SetCapacity lowers m_size when the block shrinks.
  const qint64 oldSize = m_size;
  SetCapacity(NewSize);
  if (NewSize > oldSize) {
    std::memset(m_memory + oldSize, 0, size_t(NewSize - oldSize));
  }
  m_size = NewSize;
  if (oldPosition > NewSize) {
    Seek(0, soFromEnd);
  }
}

void TMyMemoryStream::SetCapacity(qint64 NewCapacity) {
  // Realloc changes NewCapacity to the rounded value, so it must run before m_capacity is set. If
  // it throws, the fields still describe the old block.
  m_memory = static_cast<char *>(Realloc(NewCapacity));
  m_capacity = NewCapacity;
  m_size = qMin(m_size, m_capacity); // a smaller block holds less content
}

void TMyMemoryStream::Clear() {
  SetCapacity(0);
  m_size = 0;
  m_position = 0;
}

void *TMyMemoryStream::Realloc(qint64 &NewCapacity) {
  if (NewCapacity < 0) {
    outOfMemory();
  }
  // A capacity equal to the current content size is taken exactly, without rounding.
  if (NewCapacity > 0 && NewCapacity != m_size) {
    if (NewCapacity > std::numeric_limits<qint64>::max() - (CapacityStep - 1)) {
      outOfMemory();
    }
    // Rounds up to a multiple of CapacityStep, which must be a power of two for the mask to work;
    // with a step of 16, 17 would become 32.
    NewCapacity = (NewCapacity + (CapacityStep - 1)) & ~(CapacityStep - 1);
  }
  if (NewCapacity == m_capacity) {
    return m_memory;
  }
  // SetCapacity stores the null pointer with capacity 0, so the next growth starts with malloc.
  if (NewCapacity == 0) {
    std::free(m_memory);
    return nullptr;
  }
  if (quint64(NewCapacity) > std::numeric_limits<size_t>::max()) {
    outOfMemory();
  }
  void *block = m_capacity == 0 ? std::malloc(size_t(NewCapacity))
                                : std::realloc(m_memory, size_t(NewCapacity));
  // A failed realloc leaves the old block allocated, and m_memory still owns it after the throw.
  if (!block) {
    outOfMemory();
  }
  return block;
}
