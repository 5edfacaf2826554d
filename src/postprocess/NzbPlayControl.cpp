#include "postprocess/NzbPlayControl.h"

#include "engine/nzb/FileTypeRules.h"
#include "engine/queue/QueueModel.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

constexpr int ExitWaitMs = 10000;

} // namespace

NzbPlayControl::NzbPlayControl(QueueModel &queue, JobQueue<PlayQueueEntry> &playQueue,
                               SettingsSource settings, TNZBPlaythread::PlayerStarter starter,
                               TNZBPlaythread::NoVideoReport noVideo)
    : m_queue(queue), m_playQueue(playQueue), m_settings(std::move(settings)),
      m_starter(std::move(starter)), m_noVideo(std::move(noVideo)) {}

NzbPlayControl::~NzbPlayControl() {
  StopPlayThread();
  // Program exit: the threads end at their next look at the stop request;
  // the main loop goes on meanwhile (bounded, then joined anyway).
  QDeadlineTimer bound(ExitWaitMs);
  while (EndingThreads() > 0 && !bound.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  m_ending.clear();
}

void NzbPlayControl::StopPlayThread() {
  if (m_thread) {
    m_thread->requestStop();
    m_ending.push_back(std::move(m_thread));
  }
  freeEndedThreads();
}

void NzbPlayControl::freeEndedThreads() {
  std::erase_if(m_ending, [](const std::unique_ptr<TNZBPlaythread> &t) { return t->finished(); });
}

void NzbPlayControl::ApplySettings() {
  if (m_thread && m_settings) {
    m_thread->setSettings(m_settings());
  }
}

int NzbPlayControl::EndingThreads() const {
  int n = 0;
  for (const auto &t : m_ending) {
    n += t->finished() ? 0 : 1;
  }
  return n;
}

void NzbPlayControl::startThread(const QString &firstVolume, const QString &password) {
  StopPlayThread();
  m_thread = std::make_unique<TNZBPlaythread>(password, m_settings ? m_settings() : PlaySettings{},
                                              m_playQueue, m_starter, m_noVideo);
  // The set's volumes get their private names before the thread may read
  // the entry, however late it runs.
  m_thread->keepVolumesOf(firstVolume);
  m_playQueue.push({firstVolume});
  m_thread->resume();
}

QString NzbPlayControl::FirstPlayVolume(const QueueTreeNode *collection) {
  if (!collection || collection->childCount() == 0) {
    return {};
  }
  QString name;
  const int setType = ArchiveSetName(collection->child(0)->Name.toLower(), name);
  if (setType < 0) {
    return {};
  }
  QString candidate;
  if (setType == 0) {
    // base.partNN.rar: the same number of digits, starting at 1.
    const qsizetype rar = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype part = name.lastIndexOf(QLatin1Char('.'), rar - 1);
    const int digits = int(rar - part - 5);
    candidate = name.left(part) + ".part" + QString(qMax(0, digits - 1), '0') + "1.rar";
  } else {
    candidate = name.left(name.lastIndexOf(QLatin1Char('.'))) + (setType == 1 ? ".001" : ".rar");
  }
  const QString safe = SafeFileName(candidate);
  if (safe.isEmpty()) {
    return {};
  }
  // Names compare without regard to case; the disk does not.
  const QString onDisk = findFileNameCaseInsensitive(collection->DownloadDir, safe);
  if (onDisk.isEmpty()) {
    return {};
  }
  const QString path = NormalizePath(collection->DownloadDir + '/' + onDisk);
  if (setType != 0 && !IsRarFile(path)) {
    return {};
  }
  return path;
}

void NzbPlayControl::orderAndStart(QueueTreeNode *collection) {
  // Files by subject, then the RAR sets in volume order.
  QList<QueueTreeNode *> files;
  for (int i = 0; i < collection->childCount(); ++i) {
    files << collection->child(i);
  }
  std::stable_sort(files.begin(), files.end(), [](QueueTreeNode *a, QueueTreeNode *b) {
    return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
  });
  QStringList subjects;
  for (QueueTreeNode *f : files) {
    subjects << f->Name.toLower();
  }
  QList<QueueTreeNode *> ordered;
  for (int index : ArchiveSetOrder(subjects)) {
    ordered << files[index];
  }
  // One at a time, last first: the queue keeps a selection's own order.
  for (auto it = ordered.crbegin(); it != ordered.crend(); ++it) {
    m_queue.MoveToTop({*it});
  }
  collection->Dirty = true;
  m_queue.NodeChanged(collection);
  if (!collection->NZBPlay) {
    return;
  }
  const QString first = FirstPlayVolume(collection);
  if (!first.isEmpty()) {
    collection->PlayStarted = true;
    startThread(first, collection->Password);
  }
}

bool NzbPlayControl::dq_playbuttonClick(QueueTreeNode *collection) {
  if (!collection || !collection->isCollection()) {
    return true;
  }
  if (m_queue.NZBPlayActive && !collection->NZBPlay) {
    return true; // another collection plays
  }
  if (collection->OpenAfterDecode) {
    return true; // not saved: never played
  }
  if (!collection->NZBPlay && !holdsRarSet(collection)) {
    return false; // nothing it could play
  }
  collection->NZBPlay = !collection->NZBPlay;
  StopPlayThread();
  m_queue.NZBPlayActive = collection->NZBPlay;
  orderAndStart(collection);
  return true;
}

bool NzbPlayControl::holdsRarSet(const QueueTreeNode *collection) {
  QString name;
  for (int i = 0; i < collection->childCount(); ++i) {
    if (ArchiveSetName(collection->child(i)->Name.toLower(), name) >= 0) {
      return true;
    }
  }
  return false;
}

void NzbPlayControl::StartNZBPlay(QueueTreeNode *collection) {
  if (!collection || m_queue.NZBPlayActive || collection->OpenAfterDecode || collection->NZBPlay ||
      m_thread) {
    return;
  }
  collection->NZBPlay = true;
  m_queue.NZBPlayActive = true;
  orderAndStart(collection);
}

void NzbPlayControl::PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume) {
  if (!collection) {
    return;
  }
  if (!firstVolume) {
    if (m_thread) {
      m_thread->volumeArrived();
    }
    return;
  }
  // Volumes are decoded in any order over several connections: the set is
  // extracted from its first volume, so a later one waits for it.
  Q_UNUSED(path);
  const QString first = FirstPlayVolume(collection);
  if (first.isEmpty()) {
    collection->PlayStarted = false;
    return;
  }
  startThread(first, collection->Password);
}
