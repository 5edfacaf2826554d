#pragma once

#include "foundation/HttpClient.h"

#include <QObject>
#include <QString>

// What the version service answered.
struct VersionAnswer {
  enum Kind { NoAnswer, Unreadable, Current, Newer };
  Kind kind = NoAnswer;
  QString version; // "A.B.C" without leading zeros, when readable
  QString failure; // why no answer came (the network's reason or the status)
};

// The version check: asks the provider's web service for "/rest/version/"
// (the Version? button, the start-up action, the daily check). At most one
// request runs at a time.
class VersionCheck : public QObject {
  Q_OBJECT
public:
  static constexpr int DefaultTimeoutMs = 30'000;
  // This program's version.
  static constexpr int Major = 0, Minor = 39, Release = 23;

  explicit VersionCheck(HttpClient &client, QObject *parent = nullptr);

  // The web service's base address ("https://host/").
  void setServiceAddress(const QString &base) { m_base = base; }
  void setTimeout(int ms) { m_timeoutMs = ms; }
  bool VersionCheckRunning() const { return m_running; }

  // Starts a request unless one runs. False when one was running already or
  // no service address is set.
  bool start();

  // Reads a status and body: three decimal numbers joined by "." and nothing
  // else; newer than this program or not.
  static VersionAnswer ReadVersionAnswer(int status, const QByteArray &body);

signals:
  void started();
  void answered(const VersionAnswer &answer);

private:
  HttpClient &m_client;
  QString m_base;
  int m_timeoutMs = DefaultTimeoutMs;
  bool m_running = false;
};
