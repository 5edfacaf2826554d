/*
 * Computes a decoded file's MD5 in one of three ways. TDigestingSink feeds the pipeline while it
 * writes, as long as offsets never go back; TReadBackDigest reads finished stretches back through
 * the same pipeline; DigestOfFile rereads everything, CRC included, without the pipeline. The
 * sink's end and order flag tell the assembly which result holds.
 */
#include "engine/decode/OutputDigests.h"

#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/Md5Context.h"
#include "engine/decode/Md5Pipeline.h"
#include "foundation/Crc32.h"

#include <algorithm>

bool DigestOfFile(const QString &Path, qint64 Size, quint32 &Crc, QByteArray &Md5, QString &Error) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    Error = file.errorString();
    return false;
  }
  TMd5Context ctx;
  Crc = 0;
  QByteArray block(DecodeBufferSize, Qt::Uninitialized);
  while (Size > 0) {
    const qint64 n = file.read(block.data(), std::min<qint64>(Size, block.size()));
    if (n <= 0) {
      Error = n < 0 ? file.errorString() : QStringLiteral("shorter than written");
      return false;
    }
    Crc = UpdateCRC32(Crc, block.constData(), n);
    ctx.update(block.constData(), size_t(n));
    Size -= n;
  }
  Md5 = ctx.finish();
  return true;
}

bool TReadBackDigest::step(qint64 UpTo) {
  // A failure here stays silent; finish() is what reports it.
  if (m_failed || m_done >= UpTo || !m_md5.hasRoom())
    return false;
  return feed(std::min<qint64>(UpTo - m_done, TMd5Pipeline::BlockSize));
}

bool TReadBackDigest::finish(qint64 Size, QByteArray &Digest, QString &Error) {
  while (!m_failed && m_done < Size)
    feed(std::min<qint64>(Size - m_done, TMd5Pipeline::BlockSize));
  // Also fails when earlier steps fed more than Size, since those bytes cannot be taken out of the
  // digest.
  if (m_failed || m_done != Size) {
    Error = m_error.isEmpty() ? QStringLiteral("shorter than written") : m_error;
    return false;
  }
  Digest = m_md5.finish();
  return true;
}

bool TReadBackDigest::feed(qint64 Len) {
  if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
    return fail(m_file.errorString());
  if (m_block.size() < TMd5Pipeline::BlockSize)
    m_block.resize(TMd5Pipeline::BlockSize);
  if (!m_file.seek(m_done))
    return fail(m_file.errorString());
  const qint64 n = m_file.read(m_block.data(), Len);
  // A short read is an error, so callers must drain the writes before asking for these bytes.
  if (n != Len)
    return fail(n < 0 ? m_file.errorString() : QStringLiteral("shorter than written"));
  m_md5.take(m_block, n);
  m_done += n;
  return true;
}

bool TReadBackDigest::fail(const QString &Error) {
  m_failed = true;
  m_error = Error;
  return false;
}

TDigestingSink::TDigestingSink(TFileSink &file, TMd5Pipeline &md5, bool FeedsMd5)
    : m_file(file), m_md5(md5), m_writes(file), m_feeds(FeedsMd5) {
  // One pipeline serves all of a thread's jobs; remains of an abandoned file must not enter this
  // digest.
  md5.reset();
}

bool TDigestingSink::writeAt(qint64 Offset, const char *Data, qint64 Len) {
  // Borrowed bytes: written here, after what the pipeline holds.
  if (!m_writes.drain() || !m_file.writeAt(Offset, Data, Len))
    return false;
  if (follow(Offset, Len) && m_feeds)
    m_md5.update(Data, size_t(Len));
  return true;
}

bool TDigestingSink::writeBuffer(qint64 Offset, QByteArray &Buffer, qint64 Len) {
  if (!m_writes.write(Offset, Buffer, Len))
    return false;
  if (follow(Offset, Len) && m_feeds)
    m_md5.take(Buffer, Len);
  else
    Buffer = m_writes.freeBuffer(Buffer.size());
  // With no digest to take the buffer, the decoder gets a free one to fill next.
  return true;
}

void TDigestingSink::fillTo(qint64 Offset) {
  static const QByteArray zeros(1 << 16, '\0');
  if (!m_feeds) {
    m_end = std::max(m_end, Offset);
    return;
  }
  // Body and step compute the same length, as m_end moves only afterwards: a hole of 100000 bytes
  // is fed as 65536, then 34464.
  for (; m_end < Offset; m_end += std::min<qint64>(Offset - m_end, zeros.size()))
    m_md5.update(zeros.constData(), size_t(std::min<qint64>(Offset - m_end, zeros.size())));
}

bool TDigestingSink::follow(qint64 Offset, qint64 Len) {
  if (!m_inOrder)
    return false;
  // With m_end at 1700, a write at 1600 ends the order for good, and m_end stays at 1700.
  if (Offset < m_end) {
    m_inOrder = false;
    return false;
  }
  fillTo(Offset);
  m_end = Offset + Len;
  return true;
}
