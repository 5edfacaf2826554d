/*
 * Turns a number of seconds or kilobytes into display text in the loaded language.
 */
#include "stats/StatsFormats.h"

#include "foundation/TextFormat.h"

#include <limits>

QString FormatUptime(qint64 Seconds) {
  // Limited to 0 up to the int maximum before the narrowing cast.
  return FormatDuration(int(qBound(qint64(0), Seconds, qint64(std::numeric_limits<int>::max()))),
                        DurationTextsOfLanguage());
}

QString FormatKBytes(qint64 K, const TFormatSettings &settings) {
  const TByteSizeTexts units = ByteSizeTextsOfLanguage();
  const double k = double(K);
  // Strictly greater: 1,000,000 still shows as 1000 in MB, 1,000,001 in GB.
  if (K > 1'000'000'000) {
    return FormatText(units.Tera, {FormatGroupedNumber(k / 1e9, 3, settings)});
  }
  if (K > 1'000'000) {
    return FormatText(units.Giga, {FormatGroupedNumber(k / 1e6, 3, settings)});
  }
  if (K <= 1000) {
    return FormatText(units.Kilo, {QString::number(K)});
  }
  return FormatText(units.Mega, {FormatGroupedNumber(k / 1000, 3, settings)});
}
