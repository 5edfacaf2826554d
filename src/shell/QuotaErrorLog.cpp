/*
 * Builds log entries and appends them to one file. entry() only formats bytes and touches no file;
 * AppendQuotaErrorLog writes whatever text it is given.
 */
#include "shell/QuotaErrorLog.h"

#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <sys/file.h>

QString QuotaErrorLog::path() const {
  return QDir(m_folder).filePath(QStringLiteral("QuotaServer_ErrorLog.txt"));
}

QByteArray QuotaErrorLog::entry(const QDateTime &time, const QString &url, int status,
                                const QByteArray &body) {
  const QLocale system = QLocale::system();
  const QString when = system.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                       system.toString(time.time(), QLocale::LongFormat);
  QByteArray text;
  text += "Time:" + when.toUtf8() + "\r\n";
  text += "URL:" + url.toUtf8() + "\r\n";
  text += "HTTP code:" + QByteArray::number(status) + "\r\n";
  text += "Response:\r\n";
  // The cut counts bytes, not characters, so it can fall inside a multi-byte character.
  text += body.left(MaxBodyBytes) + "\r\n";
  text += QByteArray(35, '-') + "\r\n\r\n\r\n";
  return text;
}

bool QuotaErrorLog::AppendQuotaErrorLog(const QByteArray &text) const {
  if (!QDir().mkpath(m_folder)) {
    return false;
  }
  QFile file(path());
  bool written = false;
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    // Other writers are shut out while the entry goes in.
    if (::flock(file.handle(), LOCK_EX) == 0) {
      // The flush has to come before the unlock, since QFile buffers and the bytes could otherwise
      // reach the file after the lock is gone. A short write or failed flush counts as not
      // written.
      written = file.write(text) == text.size() && file.flush();
      ::flock(file.handle(), LOCK_UN);
    }
    file.close();
  }
  if (!written) {
    transmitmsg(false, QStringLiteral("Error while writing QuotaServer_ErrorLog.txt log file"), 2);
  }
  return written;
}
