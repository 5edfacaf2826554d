#include "foundation/Log.h"

#include <QLocale>
#include <QRegularExpression>

std::mutex LogLock;
TSharedList<std::unique_ptr<TLognode>> LogQueue(LogLock);

namespace {

struct TimestampFormats {
  QLocale locale;
  QString date;
  QString time;
};

// The regional formats, read once. The long time format of some locales ends
// in a time-zone name, which the log lines do not carry.
const TimestampFormats &timestampFormats() {
  static const TimestampFormats formats = [] {
    TimestampFormats f;
    f.locale = QLocale::system();
    f.date = f.locale.dateFormat(QLocale::ShortFormat);
    f.time = f.locale.timeFormat(QLocale::LongFormat);
    f.time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    f.time = f.time.trimmed();
    return f;
  }();
  return formats;
}

void enqueue(bool detail, const QString &line, quint8 level) {
  LogQueue.append(std::make_unique<TLognode>(detail, line, level));
}

} // namespace

QString workerLogTag(int slot) {
  return QLatin1Char('T') + QString::number(slot);
}

QString formatLogTimestamp(const QDateTime &when) {
  const TimestampFormats &f = timestampFormats();
  QString stamp = f.locale.toString(when.date(), f.date);
  if (when.time().msecsSinceStartOfDay() != 0) {
    stamp += QLatin1Char(' ') + f.locale.toString(when.time(), f.time);
  }
  return stamp;
}

QString formatLogLine(const QDateTime &when, const QString &tag, const QString &text) {
  return QLatin1Char('[') + formatLogTimestamp(when) + QLatin1String("] [") + tag +
         QLatin1String("] ") + text;
}

void transmitmsg(bool Detail, const QString &Text, quint8 Level) {
  enqueue(Detail,
          Text.isEmpty() ? QString()
                         : formatLogLine(QDateTime::currentDateTime(), LogTagMain, Text),
          Level);
}

void logWithTag(const QString &tag, bool Detail, const QString &Text, quint8 Level) {
  enqueue(Detail, formatLogLine(QDateTime::currentDateTime(), tag, Text), Level);
}
