#pragma once

#include <QByteArray>
#include <QString>

// Where decoded bytes go: the output file of the decoder thread, or memory.
// Writes come in order within one part, at the offsets the decoder chose.
class TDecodeSink {
public:
  virtual ~TDecodeSink() = default;
  // Writes Len bytes at Offset; false when they could not be written.
  virtual bool writeAt(qint64 Offset, const char *Data, qint64 Len) = 0;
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
class TFileSink : public TDecodeSink {
public:
  TFileSink() = default;
  ~TFileSink() override;
  TFileSink(const TFileSink &) = delete;
  TFileSink &operator=(const TFileSink &) = delete;

  // Creates the file, replacing an existing one.
  bool create(const QString &Path);
  // Reserves Size bytes (bounded by the caller); falls back to a sparse size.
  bool preallocate(qint64 Size);
  // Cuts or extends the file to Size bytes.
  bool resize(qint64 Size);
  bool close();
  bool isOpen() const { return m_fd >= 0; }
  QString errorString() const { return m_error; }

  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override;

private:
  int m_fd = -1;
  QString m_error;
};
