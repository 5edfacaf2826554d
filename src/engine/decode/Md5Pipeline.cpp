/*
 * Cuts one writer's bytes into blocks and queues them on a TMd5Lanes stream, whose helpers digest
 * them in order. update copies into m_current, while take swaps whole buffers; both draw
 * replacements from the digested blocks. A part-filled m_current is queued before a taken buffer
 * or a finish, which keeps the byte order.
 */
#include "engine/decode/Md5Pipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

TMd5Pipeline::TMd5Pipeline(TMd5Lanes *Lanes)
    : m_ownLanes(Lanes ? nullptr : std::make_unique<TMd5Lanes>()),
      m_lanes(Lanes ? *Lanes : *m_ownLanes), m_stream(m_lanes.open()) {}

// close waits until no helper has the stream in hand; an own TMd5Lanes is destroyed only
// afterwards, with its streams closed.
TMd5Pipeline::~TMd5Pipeline() {
  m_lanes.close(m_stream);
}

QByteArray TMd5Pipeline::freeBuffer(qsizetype AtLeast) {
  QByteArray b = m_lanes.reuse(*m_stream, AtLeast);
  if (b.isNull())
    b = QByteArray(std::max(AtLeast, BlockSize), Qt::Uninitialized);
  return b;
}

void TMd5Pipeline::handOver() {
  // Leaves m_current empty, so the next update fetches a buffer.
  m_lanes.push(*m_stream, std::exchange(m_current, TMd5Lanes::TBlock()));
}

void TMd5Pipeline::update(const void *Data, size_t Len) {
  const char *p = static_cast<const char *>(Data);
  while (Len > 0) {
    if (m_current.Bytes.isEmpty()) {
      m_current.Bytes = freeBuffer(BlockSize);
      m_current.Used = 0;
    }
    const size_t n = std::min(Len, size_t(m_current.Bytes.size() - m_current.Used));
    std::memcpy(m_current.Bytes.data() + m_current.Used, p, n);
    m_current.Used += qsizetype(n);
    p += n;
    Len -= n;
    if (m_current.Used == m_current.Bytes.size())
      handOver();
  }
}

void TMd5Pipeline::take(QByteArray &Buffer, qsizetype Len) {
  if (m_current.Used > 0) // copied bytes come first
    handOver();
  const qsizetype size = Buffer.size();
  if (Len <= 0)
    return;
  // The buffer in place of this one is taken once there is room: by then
  // a block digested meanwhile can be it, in place of a new one.
  m_lanes.waitForRoom(*m_stream);
  QByteArray given = std::exchange(Buffer, freeBuffer(size));
  m_lanes.push(*m_stream, TMd5Lanes::TBlock{std::move(given), std::min(Len, size)});
}

bool TMd5Pipeline::hasRoom() {
  // A part-filled block would be pushed first by take and use up the waiting place.
  return m_current.Used == 0 && m_lanes.hasRoom(*m_stream);
}

QByteArray TMd5Pipeline::finish() {
  if (m_current.Used > 0)
    handOver();
  return m_lanes.finish(*m_stream);
}

void TMd5Pipeline::reset() {
  // The buffer itself stays for the next update.
  m_current.Used = 0;
  m_lanes.reset(*m_stream);
}
