/*
 * Builds the stream size and exact-count transfers on Seek, Read and Write; a short transfer
 * throws EStreamError.
 */
#include "foundation/Stream.h"

qint64 TStream::GetSize() {
  // Measuring moves the position to the end, so the old one is kept and restored.
  const qint64 pos = Seek(0, soFromCurrent);
  const qint64 size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(qint64) {
  throw EStreamError(QStringLiteral("Stream does not support SetSize"));
}

void TStream::ReadBuffer(void *Buffer, qint64 Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) {
    throw EStreamError(QStringLiteral("Stream read error"));
  }
}

void TStream::WriteBuffer(const void *Buffer, qint64 Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) {
    throw EStreamError(QStringLiteral("Stream write error"));
  }
}
