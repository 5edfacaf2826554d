/*
 * Turns numbers, byte counts and durations into display text. FormatByteSize scales the count and
 * has FormatGroupedNumber write it, which takes rounded digits from roundedDigits and adds
 * separators and sign; the result then replaces "%s" in the unit text. Byte sizes use
 * ProgramFormatSettings unless the caller passes other settings, so InitProgramFormatSettings has
 * to run before the first text that should follow the user's locale.
 */
#include "foundation/DisplayFormats.h"

#include "foundation/LangConsts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

TFormatSettings ProgramFormatSettings;

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale) {
  TFormatSettings settings;
  settings.ThousandSeparator = locale.groupSeparator();
  settings.DecimalSeparator = locale.decimalPoint();
  settings.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
  settings.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
  return settings;
}

void InitProgramFormatSettings() {
  ProgramFormatSettings = TFormatSettings::fromLocale(QLocale::system());
}

TByteSizeTexts ByteSizeTextsOfLanguage() {
  using L = LangConst;
  // Filled by position, so the captions must stand in the order of the struct's fields.
  return {LangText(L::str_bytes_caption1), LangText(L::str_bytes_caption2),
          LangText(L::str_bytes_caption3), LangText(L::str_bytes_caption4)};
}

TDurationTexts DurationTextsOfLanguage() {
  using L = LangConst;
  return {LangText(L::str_datetime_days), LangText(L::str_datetime_hours),
          LangText(L::str_datetime_minutes), LangText(L::str_datetime_seconds)};
}

namespace {

// The digits of |value| rounded half away from zero to `decimals` places,
// from its 15 significant decimal digits (as the display formats always
// did), so that 2.5 shows as 3 and 1.005 as 1.01. Returns the integer and
// fraction digits.
std::pair<QString, QString> roundedDigits(double value, int decimals) {
  char buffer[64];
  // Fifteen digits hide the binary error: 1.005 is stored slightly below its value but prints as
  // 1.00500000000000e+00.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  const QString text = QString::fromLatin1(buffer);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString digits = text.left(e).remove(QLatin1Char('.'));
  qsizetype point = text.mid(e + 1).toInt() + 1; // digits before the decimal point
  // Small values get their leading zeros back: 0.05 has point -1, so one zero goes in front and
  // the digits start "05".
  if (point <= 0) {
    digits.prepend(QString(-point, QLatin1Char('0')));
    point = 0;
  }
  // The digit at point + decimals decides the rounding, so it must exist for large numbers too.
  if (digits.size() < point + decimals + 1) {
    digits.append(QString(point + decimals + 1 - digits.size(), QLatin1Char('0')));
  }
  const bool up = digits.at(point + decimals) >= QLatin1Char('5');
  QString kept = digits.left(point + decimals);
  if (up) {
    qsizetype i = kept.size() - 1;
    for (; i >= 0 && kept.at(i) == QLatin1Char('9'); --i) {
      kept[i] = QLatin1Char('0');
    }
    if (i >= 0) {
      kept[i] = QChar(kept.at(i).unicode() + 1);
    } else {
      // All kept digits were nines: 9.99 to one place has become "00" and now turns into "100",
      // which is split into 10 and 0.
      kept.prepend(QLatin1Char('1'));
      ++point;
    }
  }
  // Counting from the right leaves a carried 1 in the whole part.
  QString whole = kept.left(kept.size() - decimals);
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) {
    whole.remove(0, 1);
  }
  if (whole.isEmpty()) {
    whole = QStringLiteral("0");
  }
  return {whole, kept.right(decimals)};
}

} // namespace

QString FormatGroupedNumber(double value, int decimals, const TFormatSettings &settings) {
  const auto [whole, fraction] = roundedDigits(value, decimals);
  QString grouped;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    // A separator goes where a multiple of three digits is still to come: 1234567 gets one before
    // the 2 and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) {
      grouped += settings.ThousandSeparator;
    }
    grouped += whole.at(i);
  }
  if (decimals > 0) {
    grouped += settings.DecimalSeparator + fraction;
  }
  // The sign depends on the rounded digits, so -0.4 without decimals shows as "0" and not "-0".
  const bool nonZero =
      std::any_of(whole.begin(), whole.end(), [](QChar c) { return c != u'0'; }) ||
      std::any_of(fraction.begin(), fraction.end(), [](QChar c) { return c != u'0'; });
  return value < 0 && nonZero ? QLatin1Char('-') + grouped : grouped;
}

QString FormatByteSize(quint8 UnitMode, quint8 Decimals, qint64 Bytes, const TByteSizeTexts &texts,
                       const TFormatSettings &settings) {
  if (UnitMode == 4) {
    // The limits are exclusive: exactly 1000000 bytes still show as 1,000 KB. Small and negative
    // counts use kilo as well.
    UnitMode = Bytes > 1000000000000LL ? 3 : Bytes > 1000000000LL ? 2 : Bytes > 1000000LL ? 1 : 0;
  }
  double divisor = 0;
  const QString *format = nullptr;
  switch (UnitMode) {
  case 0:
    divisor = 1e3;
    format = &texts.Kilo;
    break;
  case 1:
    divisor = 1e6;
    format = &texts.Mega;
    break;
  case 2:
    divisor = 1e9;
    format = &texts.Giga;
    break;
  case 3:
    divisor = 1e12;
    format = &texts.Tera;
    break;
  default:
    return {};
  }
  if (Decimals > 3) {
    return {};
  }
  QString text = *format;
  const QString number = FormatGroupedNumber(double(Bytes) / divisor, Decimals, settings);
  // Only the first "%s" is filled in; a unit text without one is returned as it is, without the
  // number.
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  return at < 0 ? text : text.replace(at, 2, number);
}

QString FormatDuration(int Seconds, const TDurationTexts &texts) {
  // The remainders keep the sign of Seconds, so -90 gives "-1m -30s".
  const int parts[] = {Seconds / 86400, (Seconds % 86400) / 3600, (Seconds % 3600) / 60,
                       Seconds % 60};
  const QString *units[] = {&texts.Days, &texts.Hours, &texts.Minutes, &texts.Seconds};
  QString result;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] != 0) {
      result += QString::number(parts[i]) + *units[i] + QLatin1Char(' ');
    }
  }
  // Drops the blank after the last part; zero seconds have no part and give an empty text.
  result.chop(result.isEmpty() ? 0 : 1);
  return result;
}
