/*
 * Walks a PAR2 file through one descriptor and hands out its packets in file order. The
 * constructor opens the file and takes its size once; Next asks FindPacketHeader for a magic,
 * checks the header, hashes the body and fills the caller's packet only after the digest matched.
 * m_pos carries the search from one call of Next to the following one, while the reads themselves
 * name their offset and leave the descriptor's own position alone.
 */
#include "postprocess/Par2PacketReader.h"

#include "foundation/Stream.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The length is passed because the text holds zero bytes; without it the array would end after
// "PAR 2.0".
const QByteArray Par2TypeFileDesc("PAR 2.0\0FileDesc", 16);
const QByteArray Par2TypeIfsc("PAR 2.0\0IFSC\0\0\0\0", 16);
const QByteArray Par2TypeRecvSlic("PAR 2.0\0RecvSlic", 16);
const QByteArray Par2TypeMain("PAR 2.0\0Main\0\0\0\0", 16);
const QByteArray Par2TypeCreator("PAR 2.0\0Creator\0", 16);

namespace {

const char Magic[8] = {'P', 'A', 'R', '2', '\0', 'P', 'K', 'T'};
constexpr qint64 HeaderSize = 64;

// Builds the value from the highest byte down, so the host's byte order does not matter: 40 00 00
// 00 00 00 00 00 in hex gives 64. A set top bit gives a negative number, which Next refuses as
// shorter than a header.
qint64 le64(const char *p) {
  quint64 v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | quint8(p[i]);
  }
  return qint64(v);
}

} // namespace

TPar2PacketReader::TPar2PacketReader(const QString &FileName) : m_fileName(FileName) {
  m_fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) {
    throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(FileName, QString::fromLocal8Bit(std::strerror(errno))));
  }
  struct stat st {};
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(m_fd);
    m_fd = -1;
    throw EStreamError(QStringLiteral("Cannot open file \"%1\".").arg(FileName));
  }
  m_size = st.st_size;
  ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  m_piece.resize(SearchPiece);
}

TPar2PacketReader::~TPar2PacketReader() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

void TPar2PacketReader::readAt(qint64 Offset, void *Buffer, qint64 Count) {
  char *out = static_cast<char *>(Buffer);
  // pread may deliver less than asked, so the loop goes on until Count is used up. A return of 0
  // means the file ended early, for instance because it was cut after its size was taken, and is
  // an error too.
  while (Count > 0) {
    const ssize_t n = ::pread(m_fd, out, size_t(Count), off_t(Offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      throw EStreamError(QStringLiteral("Read error in \"%1\".").arg(m_fileName));
    }
    out += n;
    Offset += n;
    Count -= n;
  }
}

qint64 TPar2PacketReader::FindPacketHeader(qint64 From) {
  qint64 pos = From;
  while (pos + 8 <= m_size) {
    const qint64 len = qMin<qint64>(SearchPiece, m_size - pos);
    readAt(pos, m_piece.data(), len);
    const void *hit = ::memmem(m_piece.constData(), size_t(len), Magic, sizeof Magic);
    if (hit) {
      return pos + (static_cast<const char *>(hit) - m_piece.constData());
    }
    if (pos + len >= m_size) {
      break;
    }
    // With a first piece of 0 to 32767 the second starts at 32761, so a magic there, seven bytes
    // in one piece and one in the next, is hit at index 0.
    pos += len - 7; // a magic across the boundary is found by the next piece
  }
  return -1;
}

bool TPar2PacketReader::Next(TPar2Packet &Packet) {
  char header[HeaderSize];
  QByteArray chunk;
  while (m_pos < m_size) {
    const qint64 magic = FindPacketHeader(m_pos);
    if (magic < 0) {
      m_pos = m_size;
      return false;
    }
    const qint64 behind = magic + 8;
    m_pos = behind; // where the search goes on when this packet fails
    if (behind + 8 > m_size) {
      continue;
    }
    readAt(behind, header + 8, 8);
    const qint64 length = le64(header + 8);
    // These limits come before anything is sized by length. The last test means magic + length
    // must not pass the end of the file.
    if (length < HeaderSize || length > 2147483647 || length % 4 != 0 ||
        m_size - (behind + 8) < length - 16) {
      continue;
    }
    readAt(behind + 8, header + 16, HeaderSize - 16);
    TPar2Md5 md5;
    md5.update(header + 32, HeaderSize - 32);
    const QByteArray type(header + 48, 16);
    const qint64 bodyLength = length - HeaderSize;
    const bool slice = type == Par2TypeRecvSlic;
    // A body of exactly 64 MiB is kept whole; one of 64 MiB + 4 leaves Body empty and sets
    // BodyCut.
    const qint64 keep =
        slice ? qMin<qint64>(4, bodyLength) : (bodyLength <= MaxKeptBody ? bodyLength : 0);
    QByteArray body;
    body.resize(keep);
    qint64 done = 0;
    if (keep > 0) {
      readAt(magic + HeaderSize, body.data(), keep);
      md5.update(body.constData(), size_t(keep));
      done = keep;
    }
    if (done < bodyLength) {
      chunk.resize(qMin<qint64>(1 << 20, bodyLength - done));
      while (done < bodyLength) {
        const qint64 n = qMin<qint64>(chunk.size(), bodyLength - done);
        readAt(magic + HeaderSize + done, chunk.data(), n);
        md5.update(chunk.constData(), size_t(n));
        done += n;
      }
    }
    if (std::memcmp(md5.finish().data(), header + 16, 16) != 0) {
      continue;
    }
    Packet.Offset = magic;
    Packet.Length = length;
    std::memcpy(Packet.SetId.data(), header + 32, 16);
    Packet.Type = type;
    Packet.Body = body;
    Packet.BodyCut = keep < bodyLength;
    // A valid packet is stepped over as a whole, so a magic within its body is not taken for
    // another packet.
    m_pos = magic + length;
    return true;
  }
  return false;
}

bool ReadPar2SetId(const QString &FileName, TPar2Digest &SetId) {
  try {
    TPar2PacketReader reader(FileName);
    TPar2Packet packet;
    if (reader.Next(packet)) {
      SetId = packet.SetId;
      return true;
    }
  } catch (const EStreamError &) {
  }
  return false;
}
