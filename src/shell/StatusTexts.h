#pragma once

#include "foundation/DisplayFormats.h"

#include <QString>

// The translatable texts of the status bar, caption and tray (English defaults).
struct TStatusBarTexts {
  QString SpeedKB = QStringLiteral("%s KB/s");             // str_speed_caption1
  QString SpeedMB = QStringLiteral("%s MB/s");             // str_speed_caption2
  QString SpeedKb = QStringLiteral("%s Kb/s");             // str_speed_caption3
  QString SpeedMb = QStringLiteral("%s Mb/s");             // str_speed_caption4
  QString Unknown = QStringLiteral("Unknown");             // str_unknown
  QString Paused = QStringLiteral("Paused");               // str_app_caption_paused
  QString FreeSpaceDown = QStringLiteral(" Free: %s GB");  // str_freespacedown
  QString FreeSpaceUnrar = QStringLiteral(" Free: %s GB"); // str_freespaceunrar
  QString SpeedPanel = QStringLiteral("%s");               // str_msb_speed_caption
  QString QueuePanel = QStringLiteral("%s");               // str_msb_queue_caption
  QString EtaPanel = QStringLiteral("%s");                 // str_msb_eta_caption
  QString TransferedPanel = QStringLiteral("%s");          // str_msb_transfered_caption
  TByteSizeTexts Bytes;
  TDurationTexts Durations;
};

// The texts of the loaded language (the translatable strings); called at
// start and after every language change.
TStatusBarTexts StatusBarTextsOfLanguage();

// "%s" of a translatable text replaced by the value.
QString fillText(const QString &format, const QString &value);

// A number rounded to `decimals` in its shortest form (no trailing zeros),
// with the decimal separator of `settings`.
QString shortNumber(double value, int decimals,
                    const TFormatSettings &settings = ProgramFormatSettings);
// Rounded to exactly two decimals, with the decimal separator of `settings`.
QString twoDecimals(double value, const TFormatSettings &settings = ProgramFormatSettings);

// The speed text by SpeedBytesMode (0 to 5); an empty text for a mode outside
// the range (the panel then keeps its previous text).
QString speedText(int mode, quint32 bytesPerSecond, const TStatusBarTexts &texts = {});
// The queue's remaining bytes by QueueBytesMode (0 kB .. 3 TB), 2 decimals.
QString queueSizeText(int mode, qint64 bytes, const TStatusBarTexts &texts = {});
// TransferredBytes by TransferedBytesMode (0 MB, 1 GB, 2 TB), 2 decimals.
QString transferredText(int mode, qint64 bytes, const TStatusBarTexts &texts = {});
// FormatDuration of bytes / speed, or "Unknown" at speed 0.
QString etaText(quint32 speed, qint64 bytes, const TStatusBarTexts &texts = {});

// The texts of the window caption, tray hint and taskbar button.
struct TCaptionTexts {
  QString Caption;
  QString TrayHint; // its lines joined by line breaks (a tool tip shows them)
  QString Taskbar;  // empty: leave the taskbar text as it is
};

struct TCaptionInputs {
  QString Title; // program title + version
  bool Connected = false;
  bool Paused = false;
  QString Speed;
  QString Eta;
  bool ShowInfoInApplicationsCaption = false;
  bool ShowInfoInTaskbar = false;
  bool InvertInfo = false;
  bool InvertETASpeed = false;
};

TCaptionTexts captionTexts(const TCaptionInputs &in, const TStatusBarTexts &texts = {});
