#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TWriteBehind;

// Where decoded bytes go: the output file of the decoder thread, or memory.
// Writes come in order within one part, at the offsets the decoder chose.
class TDecodeSink {
public:
  virtual ~TDecodeSink() = default;
  // Writes Len bytes at Offset; false when they could not be written.
  virtual bool writeAt(qint64 Offset, const char *Data, qint64 Len) = 0;
  // Writes the first Len bytes of the decoder's own buffer at Offset. A sink
  // may keep Buffer (to hand the bytes on without a copy) and leave another
  // unshared buffer, at least as large, in its place.
  virtual bool writeBuffer(qint64 Offset, QByteArray &Buffer, qint64 Len) {
    return writeAt(Offset, Buffer.constData(), Len);
  }
};

// Decoded bytes in a QByteArray; a gap before an offset is filled with zeros.
// Writes that would grow the array beyond MaxSize fail.
class TByteArraySink : public TDecodeSink {
public:
  explicit TByteArraySink(qint64 MaxSize = qint64(1) << 30) : m_maxSize(MaxSize) {}
  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override;
  const QByteArray &data() const { return m_data; }
  QByteArray take() { return std::exchange(m_data, {}); }

private:
  QByteArray m_data;
  qint64 m_maxSize;
};

// Decoded bytes into a file through positioned writes, so parts can be placed
// anywhere (holes read as zeros). Not copyable.
//
// Write-behind: once WriteBehindBytes have been written one after the other,
// a helper thread asks the kernel to start writing them to the disk (no
// flush, and the writer never waits for it), so the disk works while the
// decoding goes on instead of receiving the whole file at the end, and a
// large file does not pile up in dirty memory.
class TFileSink : public TDecodeSink {
public:
  TFileSink();
  ~TFileSink() override;
  TFileSink(const TFileSink &) = delete;
  TFileSink &operator=(const TFileSink &) = delete;

  // Creates the file, replacing an existing one.
  bool create(const QString &Path);
  // Opens an existing file to write on in it.
  bool openExisting(const QString &Path);
  // Reserves Size bytes (bounded by the caller); falls back to a sparse size.
  bool preallocate(qint64 Size);
  // Cuts or extends the file to Size bytes.
  bool resize(qint64 Size);
  bool close();
  bool isOpen() const { return m_fd >= 0; }
  // The system's reason for the last failure, and its errno.
  QString errorString() const { return m_error; }
  int errorCode() const { return m_errorCode; }

  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override;

  static constexpr qint64 WriteBehindBytes = qint64(8) << 20;

private:
  void writeBehind(qint64 Offset, qint64 Len);

  void setError(int Code);

  int m_fd = -1;
  QString m_error;
  int m_errorCode = 0;
  std::unique_ptr<TWriteBehind> m_behind; // started by the first long run
  qint64 m_runStart = 0; // bytes written one after the other, not yet handed to the disk
  qint64 m_runEnd = 0;
};
