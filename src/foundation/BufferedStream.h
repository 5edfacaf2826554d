#pragma once

#include "foundation/Stream.h"

#include <QByteArray>

// Raised by the buffered reader for every operation it does not support and
// when it cannot be created.
class EBufferedStreamReader : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A line-oriented stream: the operations shared by buffered readers and
// writers.
class TBufferedStream : public TStream {
public:
  virtual QByteArray ReadAll() = 0;
  virtual void SetLineEnd(const QByteArray &Text) = 0;
  virtual QByteArray GetLineEnd() const = 0;
  virtual QByteArray ReadString(qint64 Count) = 0;
  virtual void WriteString(const QByteArray &Text) = 0;
  virtual int GetChar() = 0;
  virtual qint64 ReadLn(QByteArray &Line, bool StripLineEnd = true) = 0;
  virtual void PutChar(char Ch) = 0;
  virtual void PutLine(const QByteArray &Line) = 0;
  virtual void Flush() = 0;
};
