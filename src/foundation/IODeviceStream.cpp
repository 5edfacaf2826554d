/*
 * Forwards the stream calls to the device, whose own position is the only one kept. A read error
 * is thrown, while a failed write returns 0, so a caller must compare the count.
 */
#include "foundation/IODeviceStream.h"

#include <QIODevice>

qint64 TIODeviceStream::Read(void *Buffer, qint64 Count) {
  if (Count <= 0) {
    return 0;
  }
  const qint64 n = m_device->read(static_cast<char *>(Buffer), Count);
  if (n < 0) {
    throw EStreamError(m_device->errorString());
  }
  return n;
}

qint64 TIODeviceStream::Write(const void *Buffer, qint64 Count) {
  if (Count <= 0) {
    return 0;
  }
  const qint64 n = m_device->write(static_cast<const char *>(Buffer), Count);
  return n < 0 ? 0 : n;
}

qint64 TIODeviceStream::Seek(qint64 Offset, int Origin) {
  const qint64 base = Origin == soFromEnd       ? m_device->size()
                      : Origin == soFromCurrent ? m_device->pos()
                                                : 0;
  // A plain position query skips the seek; a failed seek shows only in the position returned.
  if (Origin != soFromCurrent || Offset != 0) {
    m_device->seek(base + Offset);
  }
  return m_device->pos();
}

qint64 TIODeviceStream::GetSize() {
  return m_device->size();
}
