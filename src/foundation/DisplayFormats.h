#pragma once

#include <QLocale>
#include <QString>

// The two display formats for byte counts and durations, and the number and
// date format settings they use.

struct TFormatSettings {
  QString ThousandSeparator = QStringLiteral(",");
  QString DecimalSeparator = QStringLiteral(".");
  QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");

  static TFormatSettings fromLocale(const QLocale &locale);
};

// Filled once at start from the user's default locale (main thread only).
extern TFormatSettings ProgramFormatSettings;
void InitProgramFormatSettings();

// The unit words of the display formats: translatable texts whose English
// defaults these are; the window passes the loaded language's texts.
struct TByteSizeTexts {
  QString Kilo = QStringLiteral("%s KB");
  QString Mega = QStringLiteral("%s MB");
  QString Giga = QStringLiteral("%s GB");
  QString Tera = QStringLiteral("%s TB");
};

struct TDurationTexts {
  QString Days = QStringLiteral("d");
  QString Hours = QStringLiteral("h");
  QString Minutes = QStringLiteral("m");
  QString Seconds = QStringLiteral("s");
};

// The unit words of the loaded language (main thread only: the texts change
// there).
TByteSizeTexts ByteSizeTextsOfLanguage();
TDurationTexts DurationTextsOfLanguage();

// UnitMode 0 kB, 1 MB, 2 GB, 3 TB (decimal units), 4 automatic; Decimals 0 to
// 3; any other value gives an empty text.
QString FormatByteSize(quint8 UnitMode, quint8 Decimals, qint64 Bytes,
                       const TByteSizeTexts &texts = {},
                       const TFormatSettings &settings = ProgramFormatSettings);

// "1h 2m 5s": each non-zero part with its unit word, blank-separated.
QString FormatDuration(int Seconds, const TDurationTexts &texts = {});

// A number with thousands grouping and the given count of decimals, in the
// form "#,#0.00".
QString FormatGroupedNumber(double value, int decimals, const TFormatSettings &settings);
