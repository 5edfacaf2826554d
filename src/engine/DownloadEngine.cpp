#include "engine/DownloadEngine.h"

#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/decode/AssemblyFollows.h"
#include "engine/decode/DecodeClaims.h"
#include "engine/decode/Md5Compress.h"
#include "engine/decode/Md5Lanes.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueSaver.h"
#include "engine/queue/QueueStore.h"
#include "engine/queue/QueueTreeNode.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Tserver.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

// Hands the connection control's requests to the real factory once the
// workers are wired; until then Connect makes no worker.
class ForwardingWorkerFactory : public ConnectionWorkerFactory {
public:
  std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                           int priority) override {
    return target ? target->create(slotIndex, server, priority) : nullptr;
  }
  std::unique_ptr<ConnectionWorkerFactory> target;
};

DownloadEngine::DownloadEngine(DownloadResultServices &results, NzbImportServices &import,
                               QObject *mainContext)
    : m_resultServices(results), m_importServices(import), m_mainContext(mainContext) {
  m_queue = std::make_unique<QueueModel>();
  m_store = std::make_unique<QueueStore>(*m_queue);
  m_saver = std::make_unique<QueueSaver>(*m_store);
  m_handout = std::make_unique<TaskHandout>(*m_queue, Downloads);
  m_results = std::make_unique<DownloadResults>(*m_queue, DecoderJobs, Downloads);
  m_results->setServices(&m_resultServices);
  m_queue->setServices(&m_importServices);
  m_factory = std::make_unique<ForwardingWorkerFactory>();
  m_control = std::make_unique<ConnectionControl>(*m_factory, Servers);
  m_control->setXoverJobs(Downloads.XoverJobs);
  m_results->setActiveServerGroups([this] { return m_control->ActiveServerGroups(); });
}

DownloadEngine::~DownloadEngine() {
  // A thread that did not end within the shut-down's wait is left to the
  // end of the process: destroying a running thread would abort it.
  if (m_importThread && m_importThread->isRunning()) {
    (void)m_importThread.release();
  }
  if (std::any_of(m_decoders.begin(), m_decoders.end(),
                  [](const auto &decoder) { return decoder->isRunning(); })) {
    for (auto &decoder : m_decoders)
      (void)decoder.release();
    (void)m_decoderHost.release();
    (void)m_claims.release();
    (void)m_follows.release();
    (void)m_md5Lanes.release();
  }
  m_queue->setServices(nullptr);
}

void DownloadEngine::setClock(const Clock &clock) {
  m_queue->setClock(clock);
  m_cache.setClock(clock);
  m_handout->setClock(clock);
  m_results->setClock(clock);
  m_control->setClock(clock);
}

void DownloadEngine::setSettingsSources(SettingsSources sources) {
  if (sources.connections) {
    m_control->setSettingsSource(std::move(sources.connections));
  }
  if (sources.results) {
    m_resultSettings = sources.results;
    m_results->setSettingsSource(std::move(sources.results));
  }
  if (sources.queue) {
    m_queue->setSettingsSource(std::move(sources.queue));
  }
  if (sources.import) {
    m_importSettings = std::move(sources.import);
  }
  if (sources.decoder) {
    m_decoderSettings = std::move(sources.decoder);
    if (m_decoderHost) {
      m_decoderHost->setSettingsSource(m_decoderSettings);
    }
  }
}

void DownloadEngine::setWorkerFactory(std::unique_ptr<ConnectionWorkerFactory> factory) {
  m_factory->target = std::move(factory);
}

void DownloadEngine::startThreads(NzbNamingStep naming, int decodePriority, bool startImport) {
  m_importEntry = std::make_unique<NzbImportEntry>(ImportJobs, std::move(naming), m_importSettings);
  m_importThread =
      std::make_unique<TImportnzbThread>(*m_queue, &m_importServices, ImportJobs, m_importSettings);
  // Idle workers ask for the new collection's tasks at once, not at their
  // next tick (up to a second later).
  QObject::connect(m_importThread.get(), &TImportnzbThread::jobFinished, m_importThread.get(),
                   [this](const QString &, bool imported) {
                     if (imported) {
                       m_control->WorkArrived();
                     }
                   });
  if (startImport) {
    m_importThread->start();
  }

  m_decoderHost = std::make_unique<TDecoderMainHost>(*m_results, m_mainContext);
  if (m_decoderSettings) {
    m_decoderHost->setSettingsSource(m_decoderSettings);
  }
  m_claims = std::make_unique<TDecodeClaims>();
  // The threads' MD5 streams share helpers that digest several at once:
  // one helper for all where the vector lanes keep each stream's pace,
  // otherwise one for each pair of threads.
  const bool follows = m_resultSettings && m_resultSettings().ArticleCacheSize > 0;
  const int threads = decoderThreadCount(follows);
  const int width = md5compress::helperWidth();
  m_md5Lanes = std::make_unique<TMd5Lanes>((threads + width - 1) / width, width);
  // With the article cache on, files are assembled while they download; one
  // thread of a pool stays for the files that come complete.
  m_follows = std::make_unique<TAssemblyFollows>();
  m_cache.setFollows(m_follows.get());
  const int followLimit = std::max(1, threads - 1);
  m_results->setAssemblyFollows(m_follows.get(), followLimit);
  {
    // Also without the cache at the start: Setup may switch it on while
    // the program runs, and the files are followed from then on (by the
    // pool sized at the start).
    // A pause or a deletion reaches the followed files' decoders within a
    // second; results reach them at once.
    m_followWatch = std::make_unique<QTimer>();
    m_followWatch->setInterval(1000);
    QObject::connect(m_followWatch.get(), &QTimer::timeout, m_followWatch.get(),
                     [this] { m_results->RefreshFollows(); });
    m_followWatch->start();
    // A file with more of its articles in memory than about a dozen of the
    // usual size is behind: the next files take the connections meanwhile.
    constexpr qint64 AssemblyLagBytes = qint64(8) << 20;
    m_queue->setAssemblyLag(
        [this](const QueueTreeNode *file) {
          return m_cache.CachedBytesOfFile(file->Id) > AssemblyLagBytes;
        },
        followLimit);
  }
  m_decoderHost->DecoderIdle = true;
  for (int slot = 0; slot < threads; ++slot) {
    auto decoder = std::make_unique<TDecoderThread>(*m_decoderHost, DecoderJobs, m_cache);
    decoder->joinPool(slot, m_claims.get());
    decoder->setMd5Lanes(m_md5Lanes.get());
    decoder->setFollows(m_follows.get());
    m_decoderHost->addThread(decoder.get());
    m_decoders.push_back(std::move(decoder));
  }
  for (auto &decoder : m_decoders)
    decoder->start(decodePriority);
}

std::vector<TDecoderThread *> DownloadEngine::decoders() const {
  std::vector<TDecoderThread *> threads;
  for (const auto &decoder : m_decoders)
    threads.push_back(decoder.get());
  return threads;
}

int DownloadEngine::decoderThreadCount(bool followsDownloads) {
  // A thread decodes and writes beside the shared MD5 helpers, a fraction
  // of a core each; half the cores leave the rest to the connections and
  // the desktop. Files assembled while they download hold a thread each
  // for the length of their download, most of it waiting: on a line faster
  // than one file's assembly several are fetched side by side, so more
  // threads then, that their articles leave the memory as they come.
  const int cores = QThread::idealThreadCount();
  return followsDownloads ? std::clamp(cores * 3 / 4, 1, 12) : std::clamp(cores / 2, 1, 4);
}

void DownloadEngine::requestStop() {
  if (m_importThread) {
    m_importThread->Terminate();
  }
  for (auto &decoder : m_decoders) {
    decoder->requestStop();
  }
}

bool DownloadEngine::threadsDone() const {
  // A thread never made has nothing to end.
  return std::all_of(m_decoders.begin(), m_decoders.end(),
                     [](const auto &decoder) { return decoder->isDone(); }) &&
         (!m_importThread || m_importThread->isDone());
}

void DownloadEngine::finishThreads() {
  if (m_importThread) {
    m_importThread->wait(100);
  }
  for (auto &decoder : m_decoders) {
    decoder->wait(100);
  }
}

bool DownloadEngine::decoderIdle() const {
  // The idle flag alone is not enough with a pool: a thread may say it is
  // idle just before another takes the job that came meanwhile. So the list
  // is read first, then whether a thread still works on a job it took.
  if (!DecoderJobs.isEmpty()) {
    return false;
  }
  return !m_decoderHost || (m_decoderHost->DecoderIdle && !m_decoderHost->anyThreadWorking());
}
