/*
 * Builds PAR2 packets as byte arrays. The body makers lay out their fields in little-endian order
 * and hand the result to packet(), which puts the header in front. Nothing checks the arguments,
 * so a test can build a packet that contradicts itself and still carries a matching MD5.
 */
#pragma once

#include "postprocess/Par2Digest.h"
#include "postprocess/Par2PacketReader.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

// Hand-made PAR2 packets for the reader's hostile cases.
namespace par2packets {

inline QByteArray le64(qint64 v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}
inline QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(v, b.data());
  return b;
}

// A packet with a correct MD5; length overrides the length field when >= 0.
inline QByteArray packet(const QByteArray &setId, const QByteArray &type, const QByteArray &body,
                         qint64 length = -1) {
  const QByteArray tail = setId + type + body;
  const QByteArray md5 = QCryptographicHash::hash(tail, QCryptographicHash::Md5);
  // The 32 bytes are the magic (8), the length field (8) and the MD5 (16), so a tail of 52 bytes
  // gives a length of 84. The digest covers the tail only, so an overridden length does not spoil
  // it. The explicit 8 keeps the zero byte inside the magic.
  return QByteArray("PAR2\0PKT", 8) + le64(length >= 0 ? length : 32 + tail.size()) + md5 + tail;
}

inline QByteArray fileDesc(const QByteArray &setId, const QByteArray &fileId, const QByteArray &md5,
                           qint64 length, const QByteArray &name) {
  QByteArray n = name;
  // Names are padded with zero bytes to a multiple of four: 5 characters take 8 bytes.
  while (n.size() % 4) {
    n.append('\0');
  }
  return packet(setId, Par2TypeFileDesc, fileId + md5 + md5 + le64(length) + n);
}

inline QByteArray ifsc(const QByteArray &setId, const QByteArray &fileId, int blocks) {
  QByteArray body = fileId;
  for (int i = 0; i < blocks; ++i) {
    body += QByteArray(16, char(i)) + le32(quint32(i));
  }
  return packet(setId, Par2TypeIfsc, body);
}

inline QByteArray mainPacket(const QByteArray &setId, qint64 slice, const QList<QByteArray> &ids,
                             quint32 declaredCount = 0) {
  // A declaredCount of 0 means the real number of ids; another value lets the packet claim more or
  // fewer than it holds.
  QByteArray body = le64(slice) + le32(declaredCount ? declaredCount : quint32(ids.size()));
  for (const QByteArray &id : ids) {
    body += id;
  }
  return packet(setId, Par2TypeMain, body);
}

} // namespace par2packets
