/*
 * Turns speeds, byte counts and remaining times into the short texts the shell shows, and joins
 * such texts into caption, tray hint and taskbar texts. Numbers are rounded first, given the
 * decimal separator and then put into a translatable format by fillText; captionTexts only
 * arranges texts its caller has already made. Nothing is kept between calls: the language comes in
 * through TStatusBarTexts, so a set filled earlier keeps the old language until
 * StatusBarTextsOfLanguage is called again.
 */
#include "shell/StatusTexts.h"

#include "foundation/LangConsts.h"

#include <cmath>

TStatusBarTexts StatusBarTextsOfLanguage() {
  TStatusBarTexts t;
  t.SpeedKB = LangText(LangConst::str_speed_caption1);
  t.SpeedMB = LangText(LangConst::str_speed_caption2);
  t.SpeedKb = LangText(LangConst::str_speed_caption3);
  t.SpeedMb = LangText(LangConst::str_speed_caption4);
  t.Unknown = LangText(LangConst::str_unknown);
  t.Paused = LangText(LangConst::str_app_caption_paused);
  t.FreeSpaceDown = LangText(LangConst::str_freespacedown);
  t.FreeSpaceUnrar = LangText(LangConst::str_freespaceunrar);
  t.SpeedPanel = LangText(LangConst::str_msb_speed_caption);
  t.QueuePanel = LangText(LangConst::str_msb_queue_caption);
  t.EtaPanel = LangText(LangConst::str_msb_eta_caption);
  t.TransferedPanel = LangText(LangConst::str_msb_transfered_caption);
  t.Bytes = ByteSizeTextsOfLanguage();
  t.Durations = DurationTextsOfLanguage();
  return t;
}

QString fillText(const QString &format, const QString &value) {
  QString result = format;
  // Only the first "%s" is filled. A format without one comes back unchanged, so the value does
  // not show at all.
  const qsizetype at = result.indexOf(QStringLiteral("%s"));
  if (at >= 0) {
    result.replace(at, 2, value);
  }
  return result;
}

QString shortNumber(double value, int decimals, const TFormatSettings &settings) {
  const double scale = std::pow(10.0, decimals);
  QString text = QString::number(std::round(value * scale) / scale, 'f', decimals);
  // Zeros go only when there is a decimal point, so 100 with no decimals stays "100", while "1.50"
  // becomes "1.5" and "2.00" becomes "2".
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) {
      text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
      text.chop(1);
    }
  }
  // Done last, because the trimming above looks for the "." that QString::number writes in any
  // locale.
  text.replace(QLatin1Char('.'), settings.DecimalSeparator);
  return text;
}

QString twoDecimals(double value, const TFormatSettings &settings) {
  QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
  text.replace(QLatin1Char('.'), settings.DecimalSeparator);
  return text;
}

QString speedText(int mode, quint32 bytesPerSecond, const TStatusBarTexts &texts) {
  const double speed = bytesPerSecond;
  switch (mode) {
  case 0:
    return fillText(texts.SpeedKB, shortNumber(speed / 1024.0, 1));
  case 1:
    return fillText(texts.SpeedMB, shortNumber(speed / 1048576.0, 2));
  case 2:
    // Bit rates divide by powers of 1000, the byte rates above by powers of 1024.
    return fillText(texts.SpeedKb, shortNumber(speed * 8.0 / 1000.0, 0));
  case 3:
    return fillText(texts.SpeedMb, shortNumber(speed * 8.0 / 1000000.0, 2));
  case 4:
    // Picks the unit by size and calls itself with a fixed mode: 1048575 bytes still gives 1024 in
    // the KB text, 1048576 gives 1 in the MB text.
    return speedText(bytesPerSecond < 1048576 ? 0 : 1, bytesPerSecond, texts);
  case 5:
    // 125000 bytes are 1000000 bits, the first speed shown in the Mb text.
    return speedText(bytesPerSecond < 125000 ? 2 : 3, bytesPerSecond, texts);
  default:
    return QString();
  }
}

QString queueSizeText(int mode, qint64 bytes, const TStatusBarTexts &texts) {
  if (mode < 0 || mode > 3) {
    return QString();
  }
  return FormatByteSize(quint8(mode), 2, bytes, texts.Bytes);
}

QString transferredText(int mode, qint64 bytes, const TStatusBarTexts &texts) {
  if (mode < 0 || mode > 2) {
    return QString();
  }
  // The modes here begin at MB, one unit above those of queueSizeText, hence the shift by one.
  return FormatByteSize(quint8(mode + 1), 2, bytes, texts.Bytes);
}

QString etaText(quint32 speed, qint64 bytes, const TStatusBarTexts &texts) {
  if (speed == 0) {
    return texts.Unknown;
  }
  // A negative byte count is taken as 0. The cap below comes before the conversion, since a double
  // beyond the int range has no defined int value.
  const double seconds = std::round(double(qMax<qint64>(bytes, 0)) / double(speed));
  return FormatDuration(seconds > 2147483647.0 ? 2147483647 : int(seconds), texts.Durations);
}

TCaptionTexts captionTexts(const TCaptionInputs &in, const TStatusBarTexts &texts) {
  TCaptionTexts out;
  const QString &t = in.Title;
  if (!in.Connected) {
    out.Caption = out.TrayHint = out.Taskbar = t;
    return out;
  }
  QString info;
  if (in.Paused) {
    out.TrayHint = t + QLatin1Char('\n') + texts.Paused;
    info = texts.Paused;
  } else {
    out.TrayHint = t + QLatin1Char('\n') + in.Speed + QLatin1Char('\n') + in.Eta;
    info = in.InvertETASpeed ? in.Eta + QStringLiteral(" - ") + in.Speed
                             : in.Speed + QStringLiteral(" - ") + in.Eta;
  }
  // Taskbar is left empty on this path, which tells the caller to keep its text; the tray hint has
  // its details regardless of this setting.
  if (!in.ShowInfoInApplicationsCaption) {
    out.Caption = t;
    return out; // taskbar text unchanged
  }
  out.Caption = in.InvertInfo ? info + QStringLiteral(" - ") + t : t + QStringLiteral(" - ") + info;
  out.Taskbar = in.ShowInfoInTaskbar ? out.Caption : t;
  return out;
}
