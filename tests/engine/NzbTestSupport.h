#pragma once

#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "foundation/JobQueue.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

// The notices an import raised, for the tests.
class RecordingImportServices : public NzbImportServices {
public:
  struct Warning {
    TImportWarning kind;
    QString text;
    bool wasPaused;
  };
  void ShowImportWarning(TImportWarning kind, const QString &text, bool WasPaused,
                         QueueTreeNode *) override {
    warnings.append({kind, text, WasPaused});
  }
  void StartNZBPlay(QueueTreeNode *c) override { played.append(c); }
  QList<Warning> warnings;
  QList<QueueTreeNode *> played;
};

// A queue, an import thread and its own job list.
class ImportRig {
public:
  explicit ImportRig(const TOptions &options) : m_options(options) { m_thread.start(); }
  ~ImportRig() {
    m_thread.Terminate();
    while (!m_thread.wait(10)) {
      QCoreApplication::processEvents();
    }
  }

  // Queues the job and runs the event loop until the thread is done with it.
  bool run(const TNZBImportJob &job) {
    bool imported = false;
    QEventLoop loop;
    const auto connection = QObject::connect(
        &m_thread, &TImportnzbThread::jobFinished, &loop,
        [&](const QString &, bool ok) {
          imported = ok;
          loop.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(testWaitMs(20000), &loop, &QEventLoop::quit);
    jobs.push(job);
    loop.exec();
    QObject::disconnect(connection);
    return imported;
  }

  // Queues the jobs at once, as a drop or a long command line does, and runs
  // the event loop until the thread is done with all of them: each job's NZB
  // path and whether it was imported, in the order the thread told them.
  QList<std::pair<QString, bool>> runAll(std::vector<TNZBImportJob> all) {
    QList<std::pair<QString, bool>> told;
    const qsizetype count = qsizetype(all.size());
    QEventLoop loop;
    const auto connection = QObject::connect(
        &m_thread, &TImportnzbThread::jobFinished, &loop,
        [&](const QString &path, bool ok) {
          told.append({path, ok});
          if (told.size() == count) {
            loop.quit();
          }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(testWaitMs(60000), &loop, &QEventLoop::quit);
    jobs.pushAll(std::move(all));
    loop.exec();
    QObject::disconnect(connection);
    return told;
  }

  static QStringList takeLog() {
    QStringList lines;
    for (auto &node : LogQueue.takeAll()) {
      lines.append(node->Text);
    }
    return lines;
  }

  QueueModel model;
  RecordingImportServices services;
  JobQueue<TNZBImportJob> jobs;

private:
  TOptions m_options;
  TImportnzbThread m_thread{model, &services, jobs,
                            [this] { return TImportSettings::fromOptions(m_options); }};
};

inline TNZBImportJob jobFor(const QString &path, const QString &name = QStringLiteral("Coll"),
                            const QString &options = {}) {
  TNZBImportJob job;
  job.Name = name;
  job.NzbPath = path;
  job.setOptionLetters(options);
  job.DownloadDir = QStringLiteral("/dl/$GROUP");
  job.UnrarDir = QStringLiteral("/ur");
  job.Unpack = true;
  job.NoRefund = false;
  return job;
}

// One file entry of a test NZB: subject and segments "number:bytes:id".
inline QByteArray nzbFile(const QString &subject, const QStringList &segments,
                          const QString &group = QStringLiteral("alt.binaries.test"),
                          qint64 date = 1700000000) {
  QByteArray out = "<file poster=\"p@x\" date=\"" + QByteArray::number(date) + "\" subject=\"" +
                   subject.toUtf8()
                       .replace("&", "&amp;")
                       .replace("\"", "&quot;")
                       .replace("<", "&lt;")
                       .replace(">", "&gt;") +
                   "\"><groups><group>" + group.toUtf8() + "</group></groups><segments>";
  for (const QString &s : segments) {
    const QStringList f = s.split(QLatin1Char(':'));
    out += "<segment bytes=\"" + f[1].toUtf8() + "\" number=\"" + f[0].toUtf8() + "\">" +
           f[2].toUtf8().replace("<", "&lt;").replace(">", "&gt;") + "</segment>";
  }
  return out + "</segments></file>\n";
}

inline QByteArray nzbDocument(const QByteArray &files, const QByteArray &head = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nzb "
         "xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">" +
         head + files + "</nzb>\n";
}
