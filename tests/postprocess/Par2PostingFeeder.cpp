/*
 * Plays the download of one posting into the queue. The constructor enters the files as one
 * collection; after start(), a worker thread loops through picking a file, writing it and
 * reporting it until it is told to stop. Picking and reporting run on the main thread through
 * blocking calls, while writing and hashing stay on the worker. m_busy covers the time from pick
 * to report, which is what idle() relies on.
 */
#include "Par2PostingFeeder.h"

#include "engine/decode/DecodedFileName.h"
#include "foundation/Crc32.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QThread>

namespace {

constexpr qint64 WritePiece = 32 * 1024;
const QString WorkFileName = QStringLiteral("zendrik.temp");

} // namespace

Par2PostingFeeder::Par2PostingFeeder(QObject &mainObject, QueueModel &queue,
                                     DownloadResults &results, const QString &folder,
                                     QList<testsupport::Par2PostedFile> posting, quint32 seed)
    : m_main(mainObject), m_queue(queue), m_results(results), m_folder(folder),
      m_posting(std::move(posting)), m_random(seed) {
  auto coll = QueueModel::NewCollection();
  coll->Name = QStringLiteral("corpus");
  coll->State = CollectionActive;
  // The folder must end with a slash: run() appends file names to it directly and cuts one
  // character off to get the bare folder.
  coll->DownloadDir = m_folder;
  m_collection = m_queue.InsertCollection(std::move(coll), -1, QStringLiteral("corpus.nzb"));
  qint64 remaining = 0;
  for (const testsupport::Par2PostedFile &f : m_posting) {
    auto file = QueueModel::NewFile();
    // pick() finds the posted file again by this quoted name.
    file->Name = QStringLiteral("\"%1\" yEnc (1/1)").arg(f.name);
    // Paused volumes are passed over by ready() until something queues them, and their size stays
    // out of the collection's total below.
    file->State = f.recoveryVolume ? FilePaused : FileQueued;
    file->ItemKey = TDownlist::ItemKey(f.name);
    file->Remaining = qMax<qint64>(1, f.original.size());
    file->Size = 0;
    QueueTreeNode *added = m_queue.AppendFile(m_collection, std::move(file));
    if (!f.recoveryVolume) {
      remaining += added->Remaining;
    }
  }
  m_collection->Remaining = remaining;
  m_collection->Size = remaining;
  m_queue.RecomputeCollection(m_collection);
  m_queue.UpdateCollectionSummary(m_collection);
}

Par2PostingFeeder::~Par2PostingFeeder() {
  if (m_thread.joinable()) {
    m_stop = true;
    m_thread.join();
  }
}

void Par2PostingFeeder::start() {
  m_thread = std::thread([this] { run(); });
}

void Par2PostingFeeder::stop() {
  if (!m_thread.joinable()) {
    return;
  }
  m_stop = true;
  // A plain join could hang: the worker may be waiting in sync() for this very thread. m_done is
  // set after its last such call, so from then on joining is fine.
  while (!m_done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  m_thread.join();
}

// For the worker only: a blocking queued call from the main object's own thread would deadlock. As
// it waits for fn to end, fn may capture the caller's locals by reference.
void Par2PostingFeeder::sync(const std::function<void()> &fn) {
  QMetaObject::invokeMethod(&m_main, fn, Qt::BlockingQueuedConnection);
}

QList<QueueTreeNode *> Par2PostingFeeder::ready() const {
  QList<QueueTreeNode *> out;
  if (m_collection->State == CollectionPaused) {
    return out;
  }
  for (int i = 0; i < m_collection->childCount(); ++i) {
    QueueTreeNode *file = m_collection->child(i);
    if (file->State == FileQueued && !file->DecodePending) {
      out << file;
    }
  }
  return out;
}

bool Par2PostingFeeder::idle() const {
  return !m_busy && ready().isEmpty();
}

Par2PostingFeeder::Pick Par2PostingFeeder::pick() {
  Pick out;
  const QList<QueueTreeNode *> files = ready();
  if (files.isEmpty()) {
    return out;
  }
  QueueTreeNode *file = files[int(m_random.bounded(quint32(files.size())))];
  // Set in the same main-thread step that takes the file out of ready(), so idle() cannot see a
  // gap between the two.
  m_busy = true;
  file->DecodePending = true;
  m_queue.DecodeIndex.Add(file->Id, file);
  out.id = file->Id;
  for (int i = 0; i < m_posting.size(); ++i) {
    // The quotes keep "a.bin" from matching inside "aa.bin".
    if (file->Name.contains(QLatin1Char('"') + m_posting[i].name + QLatin1Char('"'))) {
      out.index = i;
      out.name = m_posting[i].name;
    }
  }
  return out;
}

void Par2PostingFeeder::run() {
  while (!m_stop) {
    Pick next;
    sync([&] { next = pick(); });
    if (next.index < 0) {
      QThread::msleep(2);
      continue;
    }
    const testsupport::Par2PostedFile &f = m_posting[next.index];
    QString path;
    QByteArray md5;
    QString crc;
    if (f.decoded) {
      // Written piece by piece, as the decoder does: the work file stands in
      // the folder for a while, under its own name.
      QFile out(m_folder + WorkFileName);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_busy = false;
        continue;
      }
      // A file of 100000 bytes goes out in four pieces, three of 32768 and one of 1696, with a
      // short sleep after each.
      for (qint64 at = 0; at < f.posted.size(); at += WritePiece) {
        out.write(f.posted.constData() + at, qMin<qint64>(WritePiece, f.posted.size() - at));
        out.flush();
        QThread::usleep(300);
      }
      out.close();
      // Both digests are taken from the posted bytes, not the original ones, so damage in the
      // posting shows in them.
      md5 = QCryptographicHash::hash(f.posted, QCryptographicHash::Md5);
      crc = QString::number(UpdateCRC32(0, f.posted.constData(), f.posted.size()), 16);
      QString dir = m_folder;
      dir.chop(1);
      QString error;
      const QString name = RenameToUniqueName(m_folder + WorkFileName, dir, f.name, &error);
      if (name.isEmpty()) {
        // The decoder fails such a file: it is never reported.
        m_busy = false;
        continue;
      }
      path = m_folder + name;
    }
    // A file that was not decoded arrives here with an empty path and empty digests. m_busy falls
    // only after FileDecoded has returned, so idle() stays false until the result is handed over.
    sync([&] {
      m_results.FileDecoded(next.id, false, path, md5, crc);
      m_busy = false;
    });
  }
  m_done = true;
}
