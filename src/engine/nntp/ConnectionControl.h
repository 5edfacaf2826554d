#pragma once

#include "engine/nntp/ConnectionWorker.h"
#include "engine/nntp/ServerGroups.h"
#include "engine/nntp/TaskRecords.h"
#include "foundation/Clock.h"
#include "foundation/ConnectionControlSettings.h"
#include "foundation/JobQueue.h"
#include "foundation/Tserver.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The most download workers at once (slots 1..MaxConnections).
inline constexpr int MaxConnections = 200;

// A row of the connection list (threadtree), held here for the view.
struct TThreadRow {
  QString Number;
  QString Action;
  QString Description;
  QString Speed = QStringLiteral("-1");
  QString Percent = QStringLiteral("0");
  QString Server;
  quint8 Ssl = 0;
  quint8 RowDisabled = 0;
};

// An item of the "Add thread" submenu.
struct TAddThreadItem {
  QString Caption;     // the group's first server's name
  int GroupNumber = 0; // from 1
};

// The main window's control of the download workers: Connect and Disconnect,
// one worker per connection of the first server of every enabled group (at
// most MaxConnections in all), the share of the global speed limit among the
// enabled workers, the speed levels and the weekly scheduler. Main thread
// only. The view of the rows and the menus are the window's; they call this.
class ConnectionControl {
public:
  ConnectionControl(ConnectionWorkerFactory &factory, const TMultiservers &servers);
  ~ConnectionControl();

  // Where the settings are read from, each time they are needed (the
  // defaults without a source).
  void setSettingsSource(std::function<TConnectionControlSettings()> source) {
    m_settings = std::move(source);
  }
  // Local wall-clock time for the scheduler; tests inject one.
  void setClock(const Clock &clock) { m_clock = &clock; }
  // Folder of the status file "zendrik_status.xml".
  void setDataFolder(const QString &folder) { m_dataFolder = folder; }
  // Holds that keep Pause down when the scheduler connects: the
  // post-processing's pause while it repairs or extracts, a timed pause.
  // The XPAT matches waiting for their overview; an abort drops them.
  void setXoverJobs(JobQueue<TXoverJob> &jobs) { m_xoverJobs = &jobs; }
  void setPauseHolds(std::function<bool()> held) { m_pauseHeld = std::move(held); }
  // Longest wait for the workers at Disconnect, in all.
  void setStopTimeout(int ms) { m_stopTimeoutMs = ms; }
  // The Connect button's handler as the window runs it (its guards and
  // messages); the scheduler presses and releases the button through it.
  // Without one, setConnected.
  void setConnectButtonHandler(std::function<void(bool down)> handler) {
    m_connectButton = std::move(handler);
  }

  // The Connect button: connect when down, disconnect when up. False, and
  // nothing done, while the workers are being stopped: the wait for them
  // serves the event loop, where a click or the scheduler's minute check
  // must not start or stop workers under the stop's feet.
  bool setConnected(bool down);
  void StartConnectionThreads();
  // False when some worker had not ended within the stop time-out; those are
  // kept (never freed while running) and waited for again at destruction.
  // The workers leave their slots before the wait, so nothing reached from
  // it sees them; a stop asked for during the wait does nothing.
  bool StopConnectionThreads();
  // The workers are being stopped (Disconnect or shut-down waits for them).
  bool stopping() const { return m_stopping; }
  void AddConnectionThread(int GroupNumber);
  void DisableThread(int Number);
  void EnableThread(int Number);
  // The menu's Enable/Disable on a selection of row indexes (from 0).
  void SetRowsDisabled(const QList<int> &rows, bool disable);
  void ShareSpeedLimit();
  void SetspeedLimit(int Level);
  // A speed menu item: the user's choice.
  void ChooseSpeedLevel(int Level);
  void schedulerchecking();
  void AbortXPATThreads();
  // New work is in the queue: every worker that waits for a task asks now.
  void WorkArrived();
  QList<TAddThreadItem> BuildAddThreadMenu() const;
  void delthreadnodes(int Count);

  int count() const { return m_count; }
  ConnectionWorker *worker(int slot) const; // slot from 1
  // The server group (index in the server list, from 0) whose server the
  // worker of a slot connects to; -1 for an empty slot. slotIndex from 0.
  int ServerGroupOfSlot(int slotIndex) const;
  // The groups that have at least one worker the user has not disabled.
  ServerGroupSet ActiveServerGroups() const;
  const QList<TThreadRow> &rows() const { return m_rows; }
  // A worker's row update (the worker's host calls it); slotIndex from 0.
  // Without ssl the row keeps its TLS mark.
  void RefreshRow(int slotIndex, const QString &action, const QString &description,
                  const QString &speed, const QString &percent,
                  std::optional<bool> ssl = std::nullopt);
  // The view's hooks: one row's texts changed (index from 0), or rows were
  // added or removed.
  void setRowObservers(std::function<void(int)> changed, std::function<void()> reset) {
    m_rowChanged = std::move(changed);
    m_rowsReset = std::move(reset);
  }

  bool ConnectButtonDown = false;
  bool PauseButtonDown = false;
  bool SchedulerButtonDown = false;
  bool NoVolumeNoticeRaised = false;
  // The workers were stopped (Disconnect, shut-down): no speed share to make.
  bool ConnectionsStopped = false;
  qint32 LastSharedSpeedLimit = -1;
  qint32 GlobalSpeedLimit = 0;
  qint32 ChosenSpeedLevel = 0;
  int AppliedSpeedLevel = 0;                           // BW_popup's Tag
  QString SpeedLimitText = QStringLiteral("No limit"); // msb_speedlimit

private:
  void addSlot(int group, int priority);

  ConnectionWorkerFactory &m_factory;
  JobQueue<TXoverJob> *m_xoverJobs = nullptr;
  const TMultiservers &m_servers;
  std::function<TConnectionControlSettings()> m_settings;
  const Clock *m_clock = &Clock::system();
  std::function<bool()> m_pauseHeld;
  std::function<void(bool)> m_connectButton;
  bool m_stopping = false;
  QString m_dataFolder;
  int m_stopTimeoutMs = 10000;
  int m_count = 0;
  std::array<std::unique_ptr<ConnectionWorker>, MaxConnections> m_workers;
  std::array<int, MaxConnections> m_slotGroups{};
  std::vector<std::unique_ptr<ConnectionWorker>> m_lingering;
  QList<TThreadRow> m_rows;
  std::function<void(int)> m_rowChanged;
  std::function<void()> m_rowsReset;
};
