#pragma once

#include "postprocess/Par2Digest.h"

#include <QByteArray>
#include <QString>

// Packet types of the PAR 2.0 format (16 bytes each).
extern const QByteArray Par2TypeFileDesc;
extern const QByteArray Par2TypeIfsc;
extern const QByteArray Par2TypeRecvSlic;
extern const QByteArray Par2TypeMain;
extern const QByteArray Par2TypeCreator;

// One packet that passed the length and MD5 tests.
struct TPar2Packet {
  qint64 Offset = 0; // of its magic in the file
  qint64 Length = 0; // header included
  TPar2Digest SetId{};
  QByteArray Type;      // 16 bytes
  QByteArray Body;      // bytes 64 .. Length-1; of a recovery slice only the first 4
  bool BodyCut = false; // Body holds less than the whole body
};

// Reads the valid packets of a PAR2 file one after another. The file is
// searched for the magic in pieces of 32768 bytes; a packet is taken when
// its length is at least one header (64 bytes), at most 2^31 - 1, a multiple
// of 4, fits in the rest of the file, and the MD5 of its bytes from the set
// id on equals the one it carries. Otherwise the search goes on just behind
// the magic, so a valid packet that starts inside a damaged one is found.
// The MD5 is computed piece by piece: a packet's size never becomes one
// allocation, and bodies above MaxKeptBody are checked but not kept.
class TPar2PacketReader {
public:
  static constexpr qint64 SearchPiece = 32768;
  static constexpr qint64 MaxKeptBody = 64LL * 1024 * 1024;

  // Raises EStreamError when the file cannot be opened.
  explicit TPar2PacketReader(const QString &FileName);
  ~TPar2PacketReader();
  TPar2PacketReader(const TPar2PacketReader &) = delete;
  TPar2PacketReader &operator=(const TPar2PacketReader &) = delete;

  // The next valid packet; false at the end of the file. A read error inside
  // a packet raises EStreamError.
  bool Next(TPar2Packet &Packet);
  qint64 FileSize() const { return m_size; }

  // Offset of the next magic at or after From; -1 when there is none.
  qint64 FindPacketHeader(qint64 From);

private:
  void readAt(qint64 Offset, void *Buffer, qint64 Count);

  QString m_fileName;
  int m_fd = -1;
  qint64 m_size = 0;
  qint64 m_pos = 0;
  QByteArray m_piece;
};

// The recovery set id of the first valid packet of the file; false when it
// holds none or cannot be read.
bool ReadPar2SetId(const QString &FileName, TPar2Digest &SetId);
