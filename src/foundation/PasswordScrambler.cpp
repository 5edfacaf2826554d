#include "foundation/PasswordScrambler.h"

namespace {

constexpr quint16 kMultiplier = 52845;
constexpr quint16 kAddend = 22719;

// The running value is a 16-bit word: the arithmetic is unsigned 32-bit
// (the product reaches 3.5e9, past an int) and keeps the low 16 bits.
quint16 advance(quint16 r, quint8 scrambled) {
  return static_cast<quint16>((quint32(r) + scrambled) * kMultiplier + kAddend);
}

} // namespace

QByteArray ScramblePassword(const QByteArray &Text, quint16 Key) {
  QByteArray out(Text.size(), Qt::Uninitialized);
  quint16 r = Key;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<quint8>(static_cast<quint8>(Text.at(i)) ^ (r >> 8));
    out[i] = static_cast<char>(c);
    r = advance(r, c);
  }
  return out;
}

QByteArray UnscramblePassword(const QByteArray &Text, quint16 Key) {
  QByteArray out(Text.size(), Qt::Uninitialized);
  quint16 r = Key;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<quint8>(Text.at(i));
    out[i] = static_cast<char>(c ^ (r >> 8));
    r = advance(r, c);
  }
  return out;
}
