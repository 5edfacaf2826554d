#pragma once

#include "engine/DownloadResults.h"
#include "engine/MainWorkerHost.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nntp/TleechthFactory.h"
#include "engine/nzb/NzbImportJob.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Options.h"
#include "support/LoopbackServers.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <mutex>

// The download engine as the program wires it, without windows: the queue,
// the hand-out, the result processing, the connection control with real
// workers, its main-thread host and a fast main timer (results applied and
// the speed limit shared every 50 ms). Workers tick every 50 ms.
class DownloadRig {
public:
  explicit DownloadRig(const QString &tempDir) {
    options.TempDir = tempDir;
    options.ArticleCacheSize = 0;
    handout.setTempDir(tempDir);
    results.setSettingsSource([this] { return TDownloadResultSettings::fromOptions(options); });
    results.setActiveServerGroups([this] { return control.ActiveServerGroups(); });
    results.setTransferRetryBackoff(50);
    host.setSettingsSource([this] { return TWorkerTaskSettings::fromOptions(options); });
    control.setSettingsSource([this] { return TConnectionControlSettings::fromOptions(options); });
    control.setXoverJobs(queues.XoverJobs);
    control.setStopTimeout(8000);
    factory.setSettingsSource([this] { return connection; });
    connection.TickIntervalMs = 50;
    connection.ConnectionTimeout = 20;
    connection.ConnectionRetryDelay = 1;
    mainTimer.setTimerType(Qt::PreciseTimer);
    mainTimer.setInterval(50);
    QObject::connect(&mainTimer, &QTimer::timeout, [this] {
      results.updatefinishlist();
      if (!control.ConnectionsStopped)
        control.ShareSpeedLimit();
    });
    mainTimer.start();
  }
  ~DownloadRig() { control.StopConnectionThreads(); }

  // One server group whose first server is this loopback server.
  Tserver &addServer(quint16 port, int connections) {
    return AppendLoopbackGroup(servers, port, connections);
  }

  // Imports one NZB file through the import thread into a new collection,
  // resumed as the user's "Ignore" would resume it after the import's
  // warnings (the generated postings carry no PAR2 file).
  bool importNzb(const QString &path, const QString &name, const QString &downloadDir) {
    JobQueue<TNZBImportJob> jobs;
    TImportnzbThread thread(model, nullptr, jobs,
                            [this] { return TImportSettings::fromOptions(options); });
    bool imported = false;
    QEventLoop loop;
    QObject::connect(
        &thread, &TImportnzbThread::jobFinished, &loop,
        [&](const QString &, bool ok) {
          imported = ok;
          loop.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(testWaitMs(20000), &loop, &QEventLoop::quit);
    TNZBImportJob job;
    job.Name = name;
    job.NzbPath = path;
    job.DownloadDir = downloadDir;
    job.UnrarDir = downloadDir;
    thread.start();
    jobs.push(job);
    loop.exec();
    thread.Terminate();
    while (!thread.wait(10))
      QCoreApplication::processEvents();
    for (int c = 0; c < model.collectionCount(); ++c)
      model.PauseResumeCollection(model.collection(c), false, false);
    return imported;
  }

  void connect() { control.setConnected(true); }
  bool disconnect() {
    control.setConnected(false);
    return control.count() == 0;
  }

  bool waitForDecoderJobs(qsizetype n, int timeoutMs) {
    return spinUntil([&] { return DecoderJobs.count() >= n; }, timeoutMs);
  }

  TOptions options;
  TConnectionSettings connection;
  QueueModel model;
  JobQueue<TDecoderJob> DecoderJobs;
  DownloadQueues queues;
  TaskHandout handout{model, queues};
  DownloadResults results{model, DecoderJobs, queues};
  TMultiservers servers;
  TleechthFactory factory{host, queues};
  ConnectionControl control{factory, servers};
  MainWorkerHost host{model, handout, control};
  QTimer mainTimer;
};
