/*
 * Converts status fields to and from a fixed byte layout. The tables give the offset of each text
 * and flag, and encode and decode both walk them, so the two directions cannot drift apart. The
 * time fills the first eight bytes as a little-endian double, followed by the flags and counted
 * texts; block 2 appends two texts to block 1. Any block number other than 2 is handled as block
 * 1.
 */
#include "shell/StatusBlockLayout.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace StatusBlockLayout {

namespace {

constexpr qint64 MsPerDay = 86400000;
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 in days since 1899-12-30

struct Text {
  int offset;
  int maximum;
  QString TStatusBlockFields::*field;
};

// Each field takes its maximum plus one length byte, and the next starts right after it: 23 + 16 +
// 1 = 40. The last one ends at 171 + 255 + 1 = 427, which is Block1Size and the start of block 2's
// own texts. A changed maximum shifts everything behind it.
constexpr Text Block1Texts[] = {
    {8, 10, &TStatusBlockFields::Version},     {23, 16, &TStatusBlockFields::SpeedLimit},
    {40, 16, &TStatusBlockFields::Speed},      {57, 20, &TStatusBlockFields::QueueSize},
    {78, 30, &TStatusBlockFields::Eta},        {109, 30, &TStatusBlockFields::Transferred},
    {140, 30, &TStatusBlockFields::FreeSpace}, {171, 255, &TStatusBlockFields::Collection}};
constexpr Text Block2Texts[] = {{427, 20, &TStatusBlockFields::CollectionRemaining},
                                {448, 40, &TStatusBlockFields::CollectionEta}};

struct Flag {
  int offset;
  bool TStatusBlockFields::*field;
};
constexpr Flag Flags[] = {{19, &TStatusBlockFields::Connected},
                          {20, &TStatusBlockFields::Paused},
                          {21, &TStatusBlockFields::Scheduler},
                          {22, &TStatusBlockFields::Shutdown}};

// UTF-8 of the text, cut before the character that would pass the maximum.
QByteArray counted(const QString &text, int maximum) {
  QByteArray bytes = text.toUtf8();
  if (bytes.size() > maximum) {
    qsizetype cut = maximum;
    // With a maximum of 10, nine ASCII letters and a two-byte character make 11 bytes; byte 10 is
    // a continuation byte, so the cut moves back to 9.
    while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80) {
      --cut; // a continuation byte: the character starts before
    }
    bytes.truncate(cut);
  }
  return char(bytes.size()) + bytes;
}

QString readCounted(const QByteArray &bytes, int offset, int maximum) {
  if (offset >= bytes.size()) {
    return {};
  }
  // The cap keeps a wrong length byte from reading into the next field.
  const int length = qMin<int>(quint8(bytes[offset]), maximum);
  return QString::fromUtf8(bytes.mid(offset + 1, length));
}

template <typename Texts>
void writeTexts(QByteArray &block, const TStatusBlockFields &fields, const Texts &texts) {
  for (const Text &t : texts) {
    const QByteArray c = counted(fields.*t.field, t.maximum);
    std::memcpy(block.data() + t.offset, c.constData(), size_t(c.size()));
  }
}

template <typename Texts>
void readTexts(const QByteArray &block, TStatusBlockFields &fields, const Texts &texts) {
  for (const Text &t : texts) {
    fields.*t.field = readCounted(block, t.offset, t.maximum);
  }
}

} // namespace

double toDelphiDateTime(const QDateTime &local) {
  // Adding the UTC offset makes the number show the local clock instead of UTC.
  const qint64 ms = local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000;
  return UnixEpochDays + double(ms) / double(MsPerDay);
}

QDateTime fromDelphiDateTime(double days) {
  const auto localMs = qint64(std::llround((days - UnixEpochDays) * double(MsPerDay)));
  // The number is local wall time: read it back as such, day and time apart.
  const qint64 day = localMs >= 0 ? localMs / MsPerDay : (localMs - MsPerDay + 1) / MsPerDay;
  return QDateTime(QDate(1970, 1, 1).addDays(day),
                   QTime::fromMSecsSinceStartOfDay(int(localMs - day * MsPerDay)));
}

QByteArray encode(const TStatusBlockFields &fields, int block) {
  QByteArray bytes(block == 2 ? Block2Size : Block1Size, '\0');
  qToLittleEndian(toDelphiDateTime(fields.RequestTime), bytes.data());
  for (const Flag &f : Flags) {
    bytes[f.offset] = fields.*f.field ? 1 : 0;
  }
  writeTexts(bytes, fields, Block1Texts);
  if (block == 2) {
    writeTexts(bytes, fields, Block2Texts);
  }
  return bytes;
}

TStatusBlockFields decode(const QByteArray &bytes, int block) {
  TStatusBlockFields fields;
  // Fewer than eight bytes leave RequestTime an invalid date.
  if (bytes.size() >= 8) {
    fields.RequestTime = fromDelphiDateTime(qFromLittleEndian<double>(bytes.constData()));
  }
  for (const Flag &f : Flags) {
    fields.*f.field = f.offset < bytes.size() && bytes[f.offset] != 0;
  }
  readTexts(bytes, fields, Block1Texts);
  if (block == 2) {
    readTexts(bytes, fields, Block2Texts);
  }
  return fields;
}

} // namespace StatusBlockLayout
