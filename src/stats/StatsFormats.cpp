#include "stats/StatsFormats.h"

#include <limits>

QString FormatUptime(qint64 Seconds) {
  return FormatDuration(int(qBound(qint64(0), Seconds, qint64(std::numeric_limits<int>::max()))));
}

QString FormatKBytes(qint64 K, const TFormatSettings &settings) {
  const double k = double(K);
  if (K > 1'000'000'000) {
    return FormatGroupedNumber(k / 1e9, 3, settings) + QStringLiteral(" TB");
  }
  if (K > 1'000'000) {
    return FormatGroupedNumber(k / 1e6, 3, settings) + QStringLiteral(" GB");
  }
  if (K <= 1000) {
    return QString::number(K) + QStringLiteral(" KB");
  }
  return FormatGroupedNumber(k / 1000, 3, settings) + QStringLiteral(" MB");
}
