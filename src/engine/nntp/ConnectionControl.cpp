/*
 * Keeps the table of download workers and steers it from the Connect button, the speed menu and
 * the weekly schedule. Slots 1 to m_count index three parallel stores from 0: the workers, their
 * server groups and the rows shown. Connecting fills the table from the server list, and stopping
 * moves the workers out before waiting for them, with m_stopping barring changes meanwhile. A
 * speed limit is first stored and reaches the workers when ShareSpeedLimit next finds it different
 * from the last one shared.
 */
#include "engine/nntp/ConnectionControl.h"

#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

const QString StatusFileName = QStringLiteral("zendrik_status.xml");

// The count is kept as text: " 8 " gives 8, while empty, non-numeric, overflowing or negative text
// gives 0 and so no workers.
int connectionsOf(const Tserver &server) {
  bool ok = false;
  const int n = server.Connections.trimmed().toInt(&ok);
  return ok ? qMax(0, n) : 0;
}

// The group's first server decides for the whole group; the empty test must come first, since
// first() needs an element.
bool groupConnects(const Tserversarray &group) {
  return !group.isEmpty() && group.first().Enabled;
}

} // namespace

// The server list and the factory are held by reference and must outlive this object. The stand-by
// functions make the settings and the pause test callable before a source is set.
ConnectionControl::ConnectionControl(ConnectionWorkerFactory &factory, const TMultiservers &servers)
    : m_factory(factory), m_servers(servers),
      m_settings([] { return TConnectionControlSettings{}; }), m_pauseHeld([] { return false; }) {}

ConnectionControl::~ConnectionControl() {
  StopConnectionThreads();
  // Here each leftover worker gets the full time-out of its own, unlike the shared deadline of the
  // stop: with 10 seconds and three hanging workers this loop may take 30.
  for (auto &w : m_lingering) {
    w->waitForEnd(m_stopTimeoutMs);
  }
}

ConnectionWorker *ConnectionControl::worker(int slot) const {
  return slot >= 1 && slot <= MaxConnections ? m_workers[size_t(slot - 1)].get() : nullptr;
}

bool ConnectionControl::setConnected(bool down) {
  if (m_stopping) {
    return false;
  }
  ConnectButtonDown = down;
  // Without the folder test an empty path would make QDir mean the current directory.
  if (m_settings().StatusXML && !m_dataFolder.isEmpty()) {
    QFile::remove(QDir(m_dataFolder).filePath(StatusFileName));
  }
  if (down) {
    NoVolumeNoticeRaised = false;
    StartConnectionThreads();
    // Forces a share: with an unchanged limit ShareSpeedLimit would return at once and the new
    // workers would get none.
    LastSharedSpeedLimit = -1;
    ShareSpeedLimit();
    ConnectionsStopped = false;
  } else {
    StopConnectionThreads();
    ConnectionsStopped = true;
  }
  return true;
}

int ConnectionControl::ServerGroupOfSlot(int slotIndex) const {
  // The bound is m_count because a stop does not clear m_slotGroups, so entries beyond it may be
  // left from an earlier connection.
  return slotIndex >= 0 && slotIndex < m_count ? m_slotGroups[size_t(slotIndex)] : -1;
}

ServerGroupSet ConnectionControl::ActiveServerGroups() const {
  ServerGroupSet groups = 0;
  for (int s = 1; s <= m_count; ++s) {
    const ConnectionWorker *w = worker(s);
    if (w && !w->isDisabled()) {
      groups |= ServerGroupBit(m_slotGroups[size_t(s - 1)]);
    }
  }
  return groups;
}

// The caller makes sure that the group has a server and that a slot is free; neither is checked
// here.
void ConnectionControl::addSlot(int group, int priority) {
  const Tserver &server = m_servers[group].first();
  const int slot = ++m_count;
  m_slotGroups[size_t(slot - 1)] = group;
  auto &w = m_workers[size_t(slot - 1)];
  if (!w) {
    w = m_factory.create(slot - 1, server, priority);
  }
  TThreadRow row;
  row.Number = QString::number(slot);
  row.Action = QStringLiteral("Idle");
  row.Server = server.Name;
  row.Ssl = server.UseSSL ? 1 : 0;
  // A row's index must stay slot - 1, since RefreshRow finds it that way. Overwriting a row also
  // clears its disabled mark.
  if (m_rows.size() >= slot) {
    m_rows[slot - 1] = row;
  } else {
    m_rows.append(row);
  }
  if (m_rowsReset) {
    m_rowsReset();
  }
}

void ConnectionControl::StartConnectionThreads() {
  if (m_stopping) {
    return;
  }
  // A Connect always starts from an empty table.
  if (m_count > 0) {
    StopConnectionThreads();
  }
  m_count = 0;
  const int priority = m_settings().DownloadThreadPriority;
  for (int g = 0; g < m_servers.size(); ++g) {
    if (!groupConnects(m_servers[g])) {
      continue;
    }
    const int n = connectionsOf(m_servers[g].first());
    // The cap holds across groups in list order: with 150 and 100 connections the second group
    // gets 50.
    for (int i = 0; i < n && m_count < MaxConnections; ++i) {
      addSlot(g, priority);
    }
  }
}

// GroupNumber counts from 1, as BuildAddThreadMenu hands it out. The group need not be enabled
// here, just not empty.
void ConnectionControl::AddConnectionThread(int GroupNumber) {
  if (!m_stopping && m_count < MaxConnections && GroupNumber >= 1 &&
      GroupNumber <= m_servers.size() && !m_servers[GroupNumber - 1].isEmpty()) {
    addSlot(GroupNumber - 1, -1);
  }
  // A value unlike the current limit makes ShareSpeedLimit divide again, because the number of
  // workers has changed: a limit of 1000000 falls from 250000 each for four to 200000 for five.
  LastSharedSpeedLimit = -99;
  ShareSpeedLimit();
}

bool ConnectionControl::StopConnectionThreads() {
  if (m_stopping) {
    return false; // the stop under way ends them
  }
  m_stopping = true;
  std::vector<std::unique_ptr<ConnectionWorker>> ending;
  for (int s = 1; s <= m_count; ++s) {
    if (auto &w = m_workers[size_t(s - 1)]) {
      // All are asked to quit before the first wait, so they wind down side by side instead of one
      // after another.
      w->requestQuit();
      ending.push_back(std::move(w));
    }
  }
  m_count = 0;
  // One deadline for all: a worker that hangs must not hold the shut-down.
  const QDeadlineTimer deadline(m_stopTimeoutMs);
  bool allEnded = true;
  for (auto &w : ending) {
    // Each wait gets what is left of the common deadline: if the first worker takes 7 of 10
    // seconds, the next has 3. Once it has passed, the rest are waited for with 0.
    if (!w->waitForEnd(int(qMax<qint64>(0, deadline.remainingTime())))) {
      allEnded = false;
      m_lingering.push_back(std::move(w));
    }
    // Frees a worker that has ended; one moved to m_lingering has left a null pointer here, so
    // nothing happens to it.
    w.reset();
  }
  // The rows go while m_stopping is still set, so an observer told of the reset cannot connect
  // again from inside this call.
  delthreadnodes(0);
  m_stopping = false;
  return allEnded;
}

// Trims from the end down to Count, taking a negative Count as 0, and tells the view once, and
// only if rows went.
void ConnectionControl::delthreadnodes(int Count) {
  const bool removing = m_rows.size() > qMax(0, Count);
  while (m_rows.size() > qMax(0, Count)) {
    m_rows.removeLast();
  }
  if (removing && m_rowsReset) {
    m_rowsReset();
  }
}

void ConnectionControl::DisableThread(int Number) {
  if (ConnectionWorker *w = Number <= m_count ? worker(Number) : nullptr) {
    // The flag reads the other way round from the method's name: true disables, and EnableThread
    // passes false.
    w->PostEnable(true);
  }
  LastSharedSpeedLimit = -99;
  ShareSpeedLimit();
}

void ConnectionControl::EnableThread(int Number) {
  if (ConnectionWorker *w = Number <= m_count ? worker(Number) : nullptr) {
    w->PostEnable(false);
  }
  LastSharedSpeedLimit = -99;
  ShareSpeedLimit();
}

void ConnectionControl::SetRowsDisabled(const QList<int> &rows, bool disable) {
  for (int r : rows) {
    // Rows already in the wanted state are skipped, so an index listed twice is posted once.
    if (r < 0 || r >= m_rows.size() || bool(m_rows[r].RowDisabled) == disable) {
      continue;
    }
    m_rows[r].RowDisabled = disable ? 1 : 0;
    const int number = m_rows[r].Number.toInt();
    disable ? DisableThread(number) : EnableThread(number);
  }
}

void ConnectionControl::ShareSpeedLimit() {
  if (GlobalSpeedLimit == LastSharedSpeedLimit) {
    return;
  }
  int enabled = 0;
  for (int s = 1; s <= m_count; ++s) {
    ConnectionWorker *w = worker(s);
    if (!w) {
      continue;
    }
    // A worker whose loop does not run yet keeps what is posted to it and
    // takes it before its first connection, so it gets its share now: a
    // share that waited for every loop let a Connect's first moments run
    // at full speed.
    if (!w->isDisabled()) {
      ++enabled;
    }
  }
  // Leaves LastSharedSpeedLimit alone, so the next call tries again once a worker is enabled; it
  // also keeps the division below from dividing by zero.
  if (enabled == 0) {
    return;
  }
  // Whole-number division drops the remainder: 1000000 among three gives 333333 each.
  const int share = GlobalSpeedLimit / enabled;
  for (int s = 1; s <= m_count; ++s) {
    ConnectionWorker *w = worker(s);
    if (w && !w->isDisabled()) {
      w->PostSpeedShare(share);
    }
  }
  LastSharedSpeedLimit = GlobalSpeedLimit;
}

// Stores the limit without posting it to the workers. Level counts tenths of MaxSpeed: with 1000,
// level 3 gives 300 and a global limit of 300000. Level 0 gives 0, shown as no limit.
void ConnectionControl::SetspeedLimit(int Level) {
  AppliedSpeedLevel = Level;
  const int kbs = Level * (m_settings().MaxSpeed / 10);
  SpeedLimitText = Level != 0
                       ? FormatText(LangText(LangConst::str_speedlimit_kbs), {QString::number(kbs)})
                       : LangText(LangConst::setup_nolimit);
  GlobalSpeedLimit = kbs * 1000;
}

void ConnectionControl::ChooseSpeedLevel(int Level) {
  // Kept apart from AppliedSpeedLevel because the scheduler calls SetspeedLimit directly and must
  // not overwrite the user's choice.
  ChosenSpeedLevel = Level;
  SetspeedLimit(Level);
}

// Applies the schedule entry for the current hour: 0 disconnects, 1 to 9 connect at that speed
// level, 10 connects without a limit, and anything higher changes nothing.
void ConnectionControl::schedulerchecking() {
  if (m_stopping) {
    return; // the next minute's check
  }
  const QDateTime now = m_clock->now();
  const int day = now.date().dayOfWeek(); // 1 Monday .. 7 Sunday
  const int hour = now.time().hour();
  // An invalid date gives day 0 and an invalid time hour -1, which would index outside the
  // schedule.
  if (day < 1 || day > 7 || hour < 0 || hour > 23) {
    return;
  }
  // Wednesday at 14:30 reads entry [2][14].
  const int level = m_settings().WeekSchedule[size_t(day - 1)][size_t(hour)];
  const auto pressConnect = [this](bool down) {
    if (m_connectButton) {
      m_connectButton(down);
    } else {
      setConnected(down);
    }
  };
  if (level == 0) {
    if (ConnectButtonDown) {
      pressConnect(false);
    }
    return;
  }
  if (level > 10) {
    return;
  }
  if (!ConnectButtonDown) {
    pressConnect(true);
  }
  // A scheduled connection releases Pause unless a hold is in force.
  if (!m_pauseHeld()) {
    PauseButtonDown = false;
  }
  SetspeedLimit(level == 10 ? 0 : level);
}

void ConnectionControl::AbortXPATThreads() {
  for (int index = 0; index < m_count; ++index) {
    ConnectionWorker *w = m_workers[size_t(index)].get();
    if (w && w->taskType() == QStringLiteral("XPAT")) {
      w->PostAbortXPAT();
    }
  }
  // Clearing the queue as well keeps matches still waiting there from being taken up after the
  // abort.
  if (m_xoverJobs) {
    m_xoverJobs->clear();
  }
}

void ConnectionControl::WorkArrived() {
  for (int index = 0; index < m_count; ++index) {
    if (ConnectionWorker *w = m_workers[size_t(index)].get()) {
      w->PostWorkArrived();
    }
  }
}

QList<TAddThreadItem> ConnectionControl::BuildAddThreadMenu() const {
  QList<TAddThreadItem> items;
  for (int g = 0; g < m_servers.size(); ++g) {
    if (groupConnects(m_servers[g])) {
      // The number is the position in the whole server list, skipped groups included, so
      // AddConnectionThread finds the right one: if the first group is off, the second still gets
      // 2.
      items.append({m_servers[g].first().Name, g + 1});
    }
  }
  return items;
}

void ConnectionControl::RefreshRow(int slotIndex, const QString &action, const QString &description,
                                   const QString &speed, const QString &percent,
                                   std::optional<bool> ssl) {
  // An update may name a row that has since been removed; it is dropped.
  if (slotIndex < 0 || slotIndex >= m_rows.size()) {
    return;
  }
  TThreadRow &row = m_rows[slotIndex];
  row.Action = action;
  row.Description = description;
  row.Speed = speed;
  row.Percent = percent;
  if (ssl) {
    row.Ssl = *ssl ? 1 : 0;
  }
  if (m_rowChanged) {
    m_rowChanged(slotIndex);
  }
}
