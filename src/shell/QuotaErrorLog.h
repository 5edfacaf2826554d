#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// "QuotaServer_ErrorLog.txt" in the log folder: one entry per bad answer of
// the quota service, appended, lines ending in CR LF, for the provider's
// support to read.
class QuotaErrorLog {
public:
  // The longest response body an entry keeps.
  static constexpr qsizetype MaxBodyBytes = 64 * 1024;

  explicit QuotaErrorLog(QString logFolder) : m_folder(std::move(logFolder)) {}

  QString path() const;

  // One entry: time (the system's short date and long time), the URL as
  // given, the HTTP code, the body as received (cut at MaxBodyBytes), 35
  // minus signs and two empty lines.
  static QByteArray entry(const QDateTime &time, const QString &url, int status,
                          const QByteArray &body);

  // Appends text under an exclusive lock, creating the folder and file when
  // missing. False when the folder cannot be made or the write fails; a
  // failure is logged.
  bool AppendQuotaErrorLog(const QByteArray &text) const;

private:
  QString m_folder;
};
