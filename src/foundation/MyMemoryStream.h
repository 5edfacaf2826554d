#pragma once

#include "foundation/Stream.h"

#include <QByteArrayView>
#include <QString>

// A stream over one memory block. Position may lie beyond Size after a seek;
// no bounds are enforced until data is read or written.
class TMyCustomMemoryStream : public TStream {
public:
  // 0 when Position < 0, Count < 0 or nothing lies after Position; otherwise
  // copies up to Count bytes and advances.
  qint64 Read(void *Buffer, qint64 Count) override;
  qint64 Seek(qint64 Offset, int Origin) override;
  qint64 GetSize() override { return m_size; }

  // The whole content (bytes 0 to Size - 1), whatever Position is.
  void SaveToStream(TStream &Dest) const;
  // Creates or replaces the file; raises EStreamError when that fails.
  void SaveToFile(const QString &FileName) const;

  void *Memory() const { return m_memory; }
  QByteArrayView data() const { return QByteArrayView(m_memory, m_size); }
  qint64 Size() const { return m_size; }
  qint64 Position() const { return m_position; }

protected:
  char *m_memory = nullptr;
  qint64 m_size = 0;
  qint64 m_position = 0;
};

// The growable memory stream of article bodies: the block grows in steps of
// 512 KB, so an article of several hundred kilobytes needs very few
// reallocations.
class TMyMemoryStream : public TMyCustomMemoryStream {
public:
  static constexpr qint64 CapacityStep = 524288;

  TMyMemoryStream() = default;
  ~TMyMemoryStream() override;

  // 0 when Position < 0, Count < 0 or Position + Count <= 0. Grows the block
  // when needed; bytes between the old end and Position read as zeros.
  qint64 Write(const void *Buffer, qint64 Count) override;
  // Size := NewSize (capacity as SetCapacity gives it); a Position beyond the
  // new end moves to it.
  void SetSize(qint64 NewSize) override;

  void SetCapacity(qint64 NewCapacity);
  qint64 Capacity() const { return m_capacity; }
  // Frees the block; Size and Position become 0.
  void Clear();

protected:
  // The growth rule: a request other than the current Size is raised to the
  // next multiple of CapacityStep; the request equal to Size is taken exactly.
  // Raises EStreamError "Out of memory while expanding memory stream" and
  // leaves the stream unchanged when the block cannot be had.
  virtual void *Realloc(qint64 &NewCapacity);

private:
  qint64 m_capacity = 0;
};
