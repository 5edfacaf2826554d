#pragma once

#include "engine/decode/DecodeSink.h"
#include "engine/decode/WritePipeline.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class TMd5Pipeline;

// The digests of a decoder thread's output file, taken as it is written or
// by reading it back.

// The CRC-32 and MD5 of the first Size bytes of a file, for output whose
// parts were not written one after the other. Error: why it failed.
bool DigestOfFile(const QString &Path, qint64 Size, quint32 &Crc, QByteArray &Md5, QString &Error);

// The MD5 of a file written without feeding the digest, read back through
// the pipeline (whose helpers digest it beside the other threads' streams)
// while its pages are still cached: a block at a time while the writer
// waits for its next part, the rest at the end.
class TReadBackDigest {
public:
  TReadBackDigest(const QString &Path, TMd5Pipeline &Md5) : m_file(Path), m_md5(Md5) {}
  // Feeds one block of the bytes before UpTo when the pipeline takes it
  // without a wait; true when it did.
  bool step(qint64 UpTo);
  // Feeds the rest up to Size; Digest, or false and Error.
  bool finish(qint64 Size, QByteArray &Digest, QString &Error);

private:
  bool feed(qint64 Len);
  bool fail(const QString &Error);

  QFile m_file;
  TMd5Pipeline &m_md5;
  QByteArray m_block;
  qint64 m_done = 0;
  bool m_failed = false;
  QString m_error;
};

// Writes to the output file and feeds the same bytes, in the order of the
// file, into the MD5 pipeline: the decoder's filled buffers are handed over,
// not copied, and a hole before a write (a missing part placed by begin=) is
// fed as the zeros the file holds there. Once a write goes back before the
// end of what was fed, the running digest no longer describes the file and
// feeding stops.
//
// The decoder's filled buffers are written by the write pipeline beside the
// decoding; a write that failed shows at the next write or at drain().
class TDigestingSink : public TDecodeSink {
public:
  // FeedsMd5 false: the bytes are only written (the digest is taken by
  // reading the file back), their order still followed.
  TDigestingSink(TFileSink &file, TMd5Pipeline &md5, bool FeedsMd5);
  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override;
  bool writeBuffer(qint64 Offset, QByteArray &Buffer, qint64 Len) override;
  // Waits for the writes handed over; false when one failed.
  bool drain() { return m_writes.drain(); }
  // Feeds zeros up to Offset (a hole).
  void fillTo(qint64 Offset);
  // The end of the bytes written in order so far, and whether they were
  // written in the order of the file.
  qint64 end() const { return m_end; }
  bool inOrder() const { return m_inOrder; }
  // Goes on from a file whose first End bytes an earlier run wrote (the
  // digest is then read back from the file).
  void resumeAt(qint64 End, bool InOrder) {
    m_end = End;
    m_inOrder = InOrder;
  }
  // The count of writes handed over so far, and whether the first Count
  // are in the file.
  quint64 handedOver() const { return m_writes.queued(); }
  bool written(quint64 Count) const { return m_writes.written(Count); }

private:
  bool follow(qint64 Offset, qint64 Len);

  TFileSink &m_file;
  TMd5Pipeline &m_md5;
  TWritePipeline m_writes; // ends before the file it writes to
  qint64 m_end = 0;
  bool m_inOrder = true;
  bool m_feeds = true;
};
