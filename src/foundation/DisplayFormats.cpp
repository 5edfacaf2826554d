#include "foundation/DisplayFormats.h"

#include <QRegularExpression>

#include <cmath>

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

QString FormatGroupedNumber(double value, int decimals, const TFormatSettings &settings) {
  const QString plain = QString::number(std::fabs(value), 'f', decimals);
  const qsizetype dot = plain.indexOf(QLatin1Char('.'));
  const QString whole = dot < 0 ? plain : plain.left(dot);
  QString grouped;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) {
      grouped += settings.ThousandSeparator;
    }
    grouped += whole.at(i);
  }
  if (dot >= 0) {
    grouped += settings.DecimalSeparator + plain.mid(dot + 1);
  }
  const bool negative = value < 0 && plain.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return negative ? QLatin1Char('-') + grouped : grouped;
}

QString FormatByteSize(quint8 UnitMode, quint8 Decimals, qint64 Bytes, const TByteSizeTexts &texts,
                       const TFormatSettings &settings) {
  if (UnitMode == 4) {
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
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  return at < 0 ? text : text.replace(at, 2, number);
}

QString FormatDuration(int Seconds, const TDurationTexts &texts) {
  const int parts[] = {Seconds / 86400, (Seconds % 86400) / 3600, (Seconds % 3600) / 60,
                       Seconds % 60};
  const QString *units[] = {&texts.Days, &texts.Hours, &texts.Minutes, &texts.Seconds};
  QString result;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] != 0) {
      result += QString::number(parts[i]) + *units[i] + QLatin1Char(' ');
    }
  }
  result.chop(result.isEmpty() ? 0 : 1);
  return result;
}
