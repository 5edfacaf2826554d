#pragma once

#include "foundation/BufferedStream.h"

#include <memory>

// A read-only, line-oriented reader over any stream with a read-ahead buffer.
// The decoders, the encoding detection and the SFV reader read their input
// line by line through it. The first read fills the buffer from the stream's
// current position.
class TBufferedStreamReader : public TBufferedStream {
public:
  static constexpr qint64 DefaultBufferSize = 61440;

  // A null Stream raises EBufferedStreamReader. With OwnsStream the reader
  // deletes the stream when it is destroyed. A BufferSize <= 0 takes the
  // default.
  TBufferedStreamReader(TStream *Stream, bool OwnsStream = false,
                        qint64 BufferSize = DefaultBufferSize);
  ~TBufferedStreamReader() override;

  // The next byte (0 to 255), or -1 at the end of the input.
  int GetChar() override;
  // One line into Line; returns its length, or -1 (Line empty) at the end of
  // the input. Lines end at LineEnd (LF); a CR is dropped wherever it stands,
  // so CR LF, LF and LF CR breaks all give the same lines; a last line
  // without LF is returned as it is. With StripLineEnd the terminator is cut.
  qint64 ReadLn(QByteArray &Line, bool StripLineEnd = true) override;
  // The offset in the stream of the next byte GetChar delivers.
  qint64 ReadPosition();

  // Count bytes, from the buffer first; fewer at the end of the stream.
  qint64 Read(void *Buffer, qint64 Count) override;
  QByteArray ReadString(qint64 Count) override;
  // The whole stream from offset 0; the buffer is emptied and the stream left
  // at its end.
  QByteArray ReadAll() override;
  // Empties the buffer and seeks the stream; soFromCurrent counts from
  // ReadPosition (an offset of 0 only reports it and keeps the buffer).
  qint64 Seek(qint64 Offset, int Origin) override;
  qint64 GetSize() override;

  void SetLineEnd(const QByteArray &Text) override;
  QByteArray GetLineEnd() const override { return m_lineEnd; }

  // Not for a reader: each raises EBufferedStreamReader.
  qint64 Write(const void *Buffer, qint64 Count) override;
  void SetSize(qint64 NewSize) override;
  void WriteString(const QByteArray &Text) override;
  void PutChar(char Ch) override;
  void PutLine(const QByteArray &Line) override;
  void Flush() override;
  virtual void FlushBuffer();

private:
  void fillBuffer();
  qint64 readLnAnyLineEnd(QByteArray &Line, bool StripLineEnd);

  TStream *m_stream;
  std::unique_ptr<char[]> m_buffer;
  const char *m_cursor;
  bool m_ownsStream;
  qint64 m_bufferSize;
  qint64 m_avail = 0;
  QByteArray m_lineEnd;
};
