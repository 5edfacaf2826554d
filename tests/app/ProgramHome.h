#pragma once

#include "ProgramProcess.h"
#include "ProgramSettings.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A home of one run of the real program below a folder of the test's: HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR of its own (and the
// system bus and web proxies of PrivateHome leading nowhere), so runs side
// by side never meet. The program is started without waiting for it, so
// that a test can have several at once while its own loopback peers answer.
class ProgramHome {
public:
  explicit ProgramHome(const QString &folder);

  QString dataFolder() const { return m_folder + QStringLiteral("/xdg/Zendrik.HOV"); }
  QString misc() const { return dataFolder() + QStringLiteral("/misc"); }
  QString downloads() const { return m_folder + QStringLiteral("/downloads"); }
  QString filePath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

  // Empty on success, else why not.
  QString writeSettings(const QByteArray &extra = {}) const;
  QString writeServers(quint16 port, const QList<int> &connections, const QString &user = {},
                       const QString &password = {}) const;

  bool start(const QStringList &arguments);
  ProgramProcess &process() { return m_process; }
  // The daily log of its data folder.
  QString log() const;
  // Sets the program's phase log (ZENDRIK_PHASE_LOG) to phases.log in the
  // home, for the next start; an empty name turns it off.
  void setPhaseLog(bool on);
  // Waits until the phase log holds Event after After (true), or the program
  // ended, or TimeoutMs (scaled) passed (false).
  bool waitForPhase(const QByteArray &After, const QByteArray &Event, int TimeoutMs);

private:
  QString m_folder;
  ProgramProcess m_process;
};

// Serves the event loop until every run has ended; false after timeoutMs,
// scaled (the runs still going are then killed).
bool WaitForPrograms(const std::vector<std::unique_ptr<ProgramHome>> &runs, int timeoutMs);
