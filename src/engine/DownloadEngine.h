#pragma once

#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderJob.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/NzbImportJob.h"
#include "foundation/Clock.h"
#include "foundation/ConnectionControlSettings.h"
#include "foundation/DecoderSettings.h"
#include "foundation/DownloadResultSettings.h"
#include "foundation/ImportSettings.h"
#include "foundation/JobQueue.h"
#include "foundation/QueueSettings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class ConnectionControl;
class ConnectionWorkerFactory;
class DownloadResultServices;
class DownloadResults;
class NzbImportServices;
class QueueModel;
class QueueSaver;
class QueueStore;
class TDecodeClaims;
class TDecoderMainHost;
class TDecoderThread;
class TImportnzbThread;
class TMd5Lanes;
class TAssemblyFollows;
class QTimer;
class TaskHandout;

// The download engine in one place: the queue model with its store and
// saver, the article cache, the hand-out, the download results, the
// connection control, the import and decoder threads, and the job queues
// between them. The runtime makes it, supplies the desktop's services and
// decides when the threads start and stop. Main thread only, except for the
// queues and the cache, which guard themselves.
class DownloadEngine {
public:
  // services: the result processing's and the import's calls to the desktop;
  // mainContext: the main thread's object the decoder's reports go to.
  DownloadEngine(DownloadResultServices &results, NzbImportServices &import, QObject *mainContext);
  ~DownloadEngine();
  DownloadEngine(const DownloadEngine &) = delete;
  DownloadEngine &operator=(const DownloadEngine &) = delete;

  // The job queues between the threads, declared before every member that
  // uses them so that they outlive the threads.
  JobQueue<TNZBImportJob> ImportJobs; // import entry points -> import thread
  JobQueue<TDecoderJob> DecoderJobs;  // result processing, queue load -> decoder thread
  // Download workers <-> hand-out, result processing, main timer.
  DownloadQueues Downloads;

  // The clock of the queue, the cache, the hand-out, the results and the
  // connection control; the system clock unless set. Set before the threads
  // start.
  void setClock(const Clock &clock);
  // Where the engine's parts take their settings from: the owner's functions
  // that copy each slice from the settings record, called on the main thread
  // whenever a part reads them, so an edit applies from the next read.
  struct SettingsSources {
    std::function<TConnectionControlSettings()> connections;
    std::function<TDownloadResultSettings()> results;
    std::function<TDecoderSettings()> decoder;
    std::function<TQueueSettings()> queue;
    std::function<TImportSettings()> import; // taken by startThreads
  };
  void setSettingsSources(SettingsSources sources);

  // The workers Connect makes from now on; none: Connect makes no worker.
  void setWorkerFactory(std::unique_ptr<ConnectionWorkerFactory> factory);

  // The import thread (naming: the automatic naming step of each import)
  // and the decoder threads: a small pool on the
  // one job queue, so that files finished close together are assembled at
  // once (each by one thread, its parts in order). Without startImport the
  // import thread is made but left to the owner to start (importThread()).
  void startThreads(NzbNamingStep naming, int decodePriority, bool startImport = true);
  // Tells both threads to end; done() once their bodies have ended.
  void requestStop();
  bool threadsDone() const;
  // After the threads were told to stop: a short last wait for each.
  void finishThreads();
  // No file is being decoded and none waits for the decoder.
  bool decoderIdle() const;

  TArticleCache &cache() { return m_cache; }
  QueueModel &queue() { return *m_queue; }
  QueueStore &store() { return *m_store; }
  QueueSaver &saver() { return *m_saver; }
  TaskHandout &handout() { return *m_handout; }
  DownloadResults &results() { return *m_results; }
  ConnectionControl &connections() { return *m_control; }
  NzbImportEntry *importEntry() { return m_importEntry.get(); }
  TImportnzbThread *importThread() { return m_importThread.get(); }
  const TImportnzbThread *importThread() const { return m_importThread.get(); }
  TDecoderMainHost *decoderHost() { return m_decoderHost.get(); }
  const TDecoderMainHost *decoderHost() const { return m_decoderHost.get(); }
  // The first thread of the pool (null before startThreads).
  TDecoderThread *decoder() { return m_decoders.empty() ? nullptr : m_decoders.front().get(); }
  std::vector<TDecoderThread *> decoders() const;
  // The pool's size on this machine.
  // The decoder pool's size; followsDownloads: the article cache is on, so
  // files are assembled while they download.
  static int decoderThreadCount(bool followsDownloads);

private:
  DownloadResultServices &m_resultServices;
  NzbImportServices &m_importServices;
  QObject *m_mainContext;
  // The files assembled while they download: outlives the workers, the
  // cache and the decoder threads that use it.
  std::unique_ptr<TAssemblyFollows> m_follows;
  TArticleCache m_cache;
  std::unique_ptr<QueueModel> m_queue;
  std::unique_ptr<QueueStore> m_store;
  std::unique_ptr<QueueSaver> m_saver; // saves changes within seconds
  std::unique_ptr<TaskHandout> m_handout;
  std::unique_ptr<DownloadResults> m_results;
  std::unique_ptr<class ForwardingWorkerFactory> m_factory;
  std::unique_ptr<ConnectionControl> m_control;
  std::unique_ptr<NzbImportEntry> m_importEntry;
  std::unique_ptr<TImportnzbThread> m_importThread;
  std::unique_ptr<TDecoderMainHost> m_decoderHost;
  std::unique_ptr<TDecodeClaims> m_claims; // outlives the decoder threads
  std::unique_ptr<TMd5Lanes> m_md5Lanes;   // likewise
  std::vector<std::unique_ptr<TDecoderThread>> m_decoders;
  std::function<TDecoderSettings()> m_decoderSettings;
  std::function<TImportSettings()> m_importSettings;
  std::function<TDownloadResultSettings()> m_resultSettings; // the cache's size at the start
  std::unique_ptr<QTimer> m_followWatch;                     // RefreshFollows each second
};
