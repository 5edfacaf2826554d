#pragma once

#include "engine/nntp/ConnectionWorker.h"
#include "foundation/Clock.h"
#include "foundation/ConnectionSettings.h"

#include <functional>

class ArticleCacheAdmission;
struct DownloadQueues;
class WorkerHost;

// Makes the real download workers for the connection control: one Tleechth
// per slot, started at once with the priority asked for. The connection
// settings are copied from the owner's source when a worker is made (the
// defaults without one), so later changes reach the workers at the next
// Connect.
class TleechthFactory : public ConnectionWorkerFactory {
public:
  TleechthFactory(WorkerHost &host, DownloadQueues &queues, ArticleCacheAdmission *cache = nullptr);

  // Where the settings copied into every new worker come from.
  void setSettingsSource(std::function<TConnectionSettings()> source) {
    m_settings = std::move(source);
  }
  // The article cache's admission; null sends every segment to its part file.
  void setArticleCache(ArticleCacheAdmission *cache) { m_cache = cache; }
  // The clock every new worker reads; the system clock unless set.
  void setClock(const Clock &clock) { m_clock = &clock; }

  std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                           int priority) override;

private:
  WorkerHost &m_host;
  DownloadQueues &m_queues;
  ArticleCacheAdmission *m_cache;
  std::function<TConnectionSettings()> m_settings;
  const Clock *m_clock = &Clock::system();
};
