/*
 * Fills one growing array from a device until a read yields nothing or Limit is reached.
 */
#include "foundation/BoundedFileRead.h"

#include <algorithm>

QByteArray readAtMost(QIODevice &Device, qint64 Limit) {
  constexpr qint64 MinStep = 64 * 1024;
  QByteArray data;
  const qint64 expected = Device.isSequential() ? 0 : Device.size() - Device.pos();
  // One byte more than expected shows the end without a second step.
  data.reserve(qsizetype(std::clamp<qint64>(expected + 1, 0, Limit)));
  while (data.size() < Limit) {
    const qsizetype old = data.size();
    const qint64 room = std::max<qint64>(data.capacity() - old, MinStep);
    const qint64 want = std::min<qint64>(Limit - old, room);
    data.resize(old + qsizetype(want));
    const qint64 got = Device.read(data.data() + old, want);
    // Shrinks to the bytes that came. A failed read returns -1 and counts as 0, so the bytes of
    // earlier rounds are kept and returned.
    data.resize(old + qsizetype(std::max<qint64>(got, 0)));
    if (got <= 0)
      break;
  }
  return data;
}
