#pragma once

#include <QString>

#include <stdexcept>

// Raised by the streams for a failed read, write, open or allocation.
class EStreamError : public std::runtime_error {
public:
  explicit EStreamError(const QString &message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// Origins of TStream::Seek.
enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// A byte stream with a position: the base of the memory, file and buffered
// streams. Sizes and positions are 64-bit.
class TStream {
public:
  TStream() = default;
  TStream(const TStream &) = delete;
  TStream &operator=(const TStream &) = delete;
  virtual ~TStream() = default;

  // Up to Count bytes; returns how many were delivered (0 at the end).
  virtual qint64 Read(void *Buffer, qint64 Count) = 0;
  // Returns how many bytes were written.
  virtual qint64 Write(const void *Buffer, qint64 Count) = 0;
  // Origin: soFromBeginning, soFromCurrent, soFromEnd; returns the new position.
  virtual qint64 Seek(qint64 Offset, int Origin) = 0;
  virtual qint64 GetSize();
  virtual void SetSize(qint64 NewSize);

  qint64 Position() { return Seek(0, soFromCurrent); }
  void SetPosition(qint64 Pos) { Seek(Pos, soFromBeginning); }
  qint64 Size() { return GetSize(); }

  // Exactly Count bytes, or EStreamError.
  void ReadBuffer(void *Buffer, qint64 Count);
  void WriteBuffer(const void *Buffer, qint64 Count);
};
