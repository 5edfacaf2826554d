#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The two status blocks a remote-control script reads after "MINF" and
// "MINF2". Every text is a counted 8-bit string (a length byte, then up to
// its maximum of UTF-8 bytes, cut at a character; the field takes maximum
// + 1 bytes). Block 1 is 427 bytes, block 2 the same fields and two more,
// 489 bytes.
struct TStatusBlockFields {
  QDateTime RequestTime; // a double of days since 30 December 1899, local time
  QString Version;       // at most 10
  bool Connected = false;
  bool Paused = false;
  bool Scheduler = false;
  bool Shutdown = false;
  QString SpeedLimit;  // at most 16
  QString Speed;       // 16
  QString QueueSize;   // 20
  QString Eta;         // 30
  QString Transferred; // 30
  QString FreeSpace;   // 30
  QString Collection;  // 255
  // Block 2 only.
  QString CollectionRemaining; // 20
  QString CollectionEta;       // 40

  bool operator==(const TStatusBlockFields &) const = default;
};

namespace StatusBlockLayout {

inline constexpr int Block1Size = 427;
inline constexpr int Block2Size = 489;

// block: 1 or 2.
QByteArray encode(const TStatusBlockFields &fields, int block);
// The fields of a block's bytes (shorter bytes give what they hold).
TStatusBlockFields decode(const QByteArray &bytes, int block);

double toDelphiDateTime(const QDateTime &local);
QDateTime fromDelphiDateTime(double days);

} // namespace StatusBlockLayout
