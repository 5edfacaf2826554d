#pragma once

#include "foundation/Stream.h"

class QIODevice;

// A stream over an open QIODevice (a QFile, a QBuffer, ...), which it does not
// own. Read errors raise EStreamError.
class TIODeviceStream : public TStream {
public:
  explicit TIODeviceStream(QIODevice *device) : m_device(device) {}

  qint64 Read(void *Buffer, qint64 Count) override;
  qint64 Write(const void *Buffer, qint64 Count) override;
  qint64 Seek(qint64 Offset, int Origin) override;
  qint64 GetSize() override;

private:
  QIODevice *m_device;
};
