#pragma once

#include "foundation/Stream.h"

#include <QString>

// A stream over a file descriptor. It keeps its own position, so asking for
// it costs no system call.
class TFileStream : public TStream {
public:
  enum class Mode {
    Create,    // create or truncate, read and write
    OpenRead,  // existing file, read only
    OpenWrite, // existing file, write only
    OpenReadWrite,
  };

  // Raises EStreamError when the file cannot be opened or created.
  TFileStream(const QString &FileName, Mode mode);
  ~TFileStream() override;

  qint64 Read(void *Buffer, qint64 Count) override;
  qint64 Write(const void *Buffer, qint64 Count) override;
  qint64 Seek(qint64 Offset, int Origin) override;
  qint64 GetSize() override;
  void SetSize(qint64 NewSize) override;

  QString fileName() const { return m_fileName; }
  int handle() const { return m_fd; }

private:
  QString m_fileName;
  int m_fd = -1;
  qint64 m_position = 0;
};
