/*
 * Makes a download worker with a fresh copy of the connection settings, starts its thread, and
 * wraps it in an adapter that forwards the connection control's calls to it unchanged.
 */
#include "engine/nntp/TleechthFactory.h"

#include "engine/nntp/Tleechth.h"
#include "foundation/ThreadPriority.h"

namespace {

// The connection control's view of one Tleechth, which it owns.
class TleechthWorker : public ConnectionWorker {
public:
  explicit TleechthWorker(std::unique_ptr<Tleechth> worker) : m_worker(std::move(worker)) {}

  void PostEnable(bool disable) override { m_worker->PostEnable(disable); }
  void PostSpeedShare(int bytesPerSecond) override { m_worker->PostSpeedShare(bytesPerSecond); }
  void PostAbortXPAT() override { m_worker->PostAbortXPAT(); }
  void PostWorkArrived() override { m_worker->PostWorkArrived(); }
  void requestQuit() override { m_worker->requestQuit(); }
  bool waitForEnd(int timeoutMs) override { return m_worker->waitForEnd(timeoutMs); }
  bool isDisabled() const override { return m_worker->isDisabled(); }
  QString taskType() const override { return m_worker->taskType(); }

private:
  // The thread must have ended before this goes: destroying a QThread that still runs aborts the
  // program.
  std::unique_ptr<Tleechth> m_worker;
};

} // namespace

// The default source keeps m_settings callable, since create() calls it without a test.
TleechthFactory::TleechthFactory(WorkerHost &host, DownloadQueues &queues,
                                 ArticleCacheAdmission *cache)
    : m_host(host), m_queues(queues), m_cache(cache),
      m_settings([] { return TConnectionSettings{}; }) {}

std::unique_ptr<ConnectionWorker> TleechthFactory::create(int slotIndex, const Tserver &server,
                                                          int priority) {
  auto worker =
      std::make_unique<Tleechth>(slotIndex, server, m_settings(), &m_host, m_queues, m_cache);
  // Set before start(), because the new thread reads the clock pointer without a lock.
  worker->setClock(*m_clock);
  worker->start(ThreadPriorityFor(priority));
  return std::make_unique<TleechthWorker>(std::move(worker));
}
