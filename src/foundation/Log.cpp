/*
 * Builds each log line completely on the thread that logs, so the shared queue carries finished
 * text. transmitmsg and logWithTag pass the message through logSafeText, formatLogLine puts the
 * stamp and tag in front, and enqueue appends the result. Only the message is escaped and cut; the
 * tag goes in as given.
 */
#include "foundation/Log.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

// Defined before LogQueue, which is built on it: within one source file this order also makes the
// mutex outlive the queue at exit.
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
  // A function-local static is initialised once even when several threads log their first line
  // together.
  static const TimestampFormats formats = [] {
    TimestampFormats f;
    f.locale = QLocale::system();
    f.date = f.locale.dateFormat(QLocale::ShortFormat);
    f.time = f.locale.timeFormat(QLocale::LongFormat);
    // Takes the blanks before the zone along: "HH:mm:ss t" becomes "HH:mm:ss". A zone at the front
    // leaves a blank behind, which trimmed() removes.
    f.time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    f.time = f.time.trimmed();
    return f;
  }();
  return formats;
}

bool needsEscape(char16_t u) {
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

void appendEscape(QString &out, char16_t u) {
  switch (u) {
  case u'\r':
    out += QLatin1String("\\r");
    return;
  case u'\n':
    out += QLatin1String("\\n");
    return;
  case u'\t':
    out += QLatin1String("\\t");
    return;
  default:
    break;
  }
  const bool small = u <= 0xFF;
  out += small ? QLatin1String("\\x") : QLatin1String("\\u");
  out += QString::number(uint(u), 16).toUpper().rightJustified(small ? 2 : 4, QLatin1Char('0'));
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

QString logSafeText(const QString &text) {
  // Counts characters before escaping, so the result can be longer than MaxLogTextChars once
  // escapes are written out.
  const qsizetype kept = std::min(text.size(), MaxLogTextChars);
  const auto begin = text.cbegin();
  const bool clean =
      std::none_of(begin, begin + kept, [](QChar c) { return needsEscape(c.unicode()); });
  // The common case returns the text itself and builds no second string.
  if (clean && kept == text.size()) {
    return text;
  }
  QString out;
  out.reserve(kept + 16);
  for (qsizetype i = 0; i < kept; ++i) {
    const char16_t u = text.at(i).unicode();
    if (needsEscape(u)) {
      appendEscape(out, u);
    } else {
      out += QChar(u);
    }
  }
  // A text of 20000 characters keeps 16384 and ends in "... (3616 more characters)".
  if (kept < text.size()) {
    out += QStringLiteral("... (%1 more characters)").arg(text.size() - kept);
  }
  return out;
}

void transmitmsg(bool Detail, const QString &Text, quint8 Level) {
  enqueue(Detail,
          Text.isEmpty()
              ? QString()
              : formatLogLine(QDateTime::currentDateTime(), LogTagMain, logSafeText(Text)),
          Level);
}

void logWithTag(const QString &tag, bool Detail, const QString &Text, quint8 Level) {
  enqueue(Detail, formatLogLine(QDateTime::currentDateTime(), tag, logSafeText(Text)), Level);
}
