// The post-processing thread's jobs: each decoded or dropped file found
// in its set (a PAR2 file starts or feeds a set, a data file is matched by
// its name, its first 16 KB or its blocks, an SFV index loads a set of its
// own), the early check for a set beyond repair, and check jobs queued
// again.
#include "foundation/FileNames.h"
#include "foundation/FileProbes.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2PacketReader.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

#include <QFile>
#include <QSet>

#include <climits>
#include <utility>

namespace {

// A new file's job that names an SFV index (no PAR2 index came with it): the
// job loads it as a set of its own.
bool isSfvIndexJob(const TPar2Job &Job, const QString &Path) {
  return Job.NoPar2Index && Path.endsWith(QLatin1String(".sfv"), Qt::CaseInsensitive);
}

// Whether ProcessJob hands the job's file (Path, with single slashes) to
// MatchDataFile when it is there.
bool matchesDataFile(const TPar2Job &Job, const QString &Path) {
  return Par2FileKind(Path) > 1 && Job.Kind == TPar2Job::NewFile && !isSfvIndexJob(Job, Path);
}

} // namespace

void TPar2thread::ProcessJob(const TPar2Job &Job) {
  m_currentJob = Job;
  m_current = Job;
  m_currentSet = -1;
  QString &path = m_current.FilePath;
  path = CollapseSlashes(path);
  const int kind = Par2FileKind(path);
  // The decoder's work file is a file still being written: it says nothing
  // of the set yet (it is handed over under its own name when complete).
  if (FileExistsEx(path) && !Par2IsWorkFile(path)) {
    if (IsRarFile(path) && m_steps->IsPasswordProtected(*this, path)) {
      if (m_current.Password.isEmpty()) {
        m_steps->ShowPasswordNotice(*this);
      }
      m_current.RefundEligible = false;
    }
    if (kind <= 1) {
      processPar2File(kind);
    } else if (matchesDataFile(m_current, path)) {
      if (!m_current.CollectionId.isEmpty()) {
        m_dataFilesOf[m_current.CollectionId] << path;
      }
      MatchDataFile(path);
    } else if (m_current.Kind == TPar2Job::NewFile && isSfvIndexJob(m_current, path)) {
      loadSfvIndex(path);
    } else if (m_current.Kind == TPar2Job::CheckAgain) {
      for (size_t i = 0; i < m_sets.size(); ++i) {
        TPar2 &set = *m_sets[i];
        if (Par2DigestHex(set.SetId) != m_current.CollectionId) {
          continue;
        }
        try {
          m_lastResult = TPar2LoadResult{};
          checkAgain(set, path);
          m_lastResult.SetIndex = int(i);
          if (set.AllIntact()) {
            set.ReleaseScanIndex(); // the checks after a repair are over
          }
          if (m_lastResult.Success) {
            m_currentSet = int(i);
            RefreshAfterScan();
            break;
          }
        } catch (const std::exception &e) {
          Log(false, QStringLiteral("Exception ") + QString::fromUtf8(e.what()), 2);
        }
      }
    }
  }
  endOfCollection();
}

void TPar2thread::checkAgain(TPar2 &Set, const QString &Path) {
  // A file par2 verified after its repair carries the set's digest of it:
  // its name and length decide. Anything else, or a file not as par2 said,
  // is read by the block scan.
  bool intact = false;
  const int marked = Par2DigestIsZero(m_current.FileMD5)
                         ? 0
                         : Set.MarkFileByNameAndMD5(m_current.FileMD5, Path, &intact);
  if (marked == 0 && !intact) {
    Set.ScanFile(Path, m_lastResult);
    return;
  }
  m_lastResult.Added = marked;
  m_lastResult.Success = true;
  for (const Tfileinfo &f : Set.Files) {
    if (f.MD5 == m_current.FileMD5) {
      m_lastResult.Blocks = f.BlockCount;
    }
  }
}

void TPar2thread::processPar2File(int) {
  const QString &path = m_current.FilePath;
  TPar2Digest id{};
  if (!ReadPar2SetId(path, id)) {
    MatchDataFile(path);
    return;
  }
  const QString folder = Par2FolderOf(path);
  const int known = findSetById(id, folder);
  if (known >= 0) {
    m_lastResult = TPar2LoadResult{};
    m_sets[size_t(known)]->LoadRecoveryVolume(path, m_lastResult);
    m_lastResult.SetIndex = known;
    if (m_lastResult.Success) {
      AdoptJob(known, true);
      RefreshAfterVolume();
    }
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
    return;
  }
  auto fresh = std::make_unique<TPar2>();
  TPar2LoadResult result;
  fresh->LoadPar2File(path, result);
  if (result.Success) {
    const int index = addSet(std::move(fresh));
    result.SetIndex = index;
    m_lastResult = result;
    m_currentSet = index;
    TPar2 &set = *m_sets[size_t(index)];
    if (m_steps->IsBadlyCreated(*this, set)) {
      Log(true,
          set.SetFileName + QStringLiteral(" - badly created par2 file found. Trying to unpause "
                                           "smallest PAR2 file for that set."),
          1);
      QString base = set.SetFileName.toLower();
      if (base.endsWith(QLatin1String(".par2"))) {
        base.chop(5);
      }
      removeSet(index);
      m_steps->UnpauseSmallestPar2(*this, base);
      return;
    }
    AdoptJob(index, true);
    AddSetRow();
    collectSetFiles(index);
    saveStepState(); // a new set: its verification is a step of its own
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
    return;
  }
  Log(true, path + QStringLiteral(" - unable to load par2 set!"), 2);
  if (!fresh->RejectReason().isEmpty()) {
    Log(true, path + QStringLiteral(" - ") + fresh->RejectReason(), 2);
  }
  fresh.reset();
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (set.Folder != folder) {
      continue;
    }
    m_lastResult = TPar2LoadResult{};
    set.ScanFile(path, m_lastResult);
    m_lastResult.SetIndex = int(i);
    if (m_lastResult.Success) {
      AdoptJob(int(i), true);
      RefreshAfterScan();
      break;
    }
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
  }
}

void TPar2thread::collectSetFiles(int SetIndex) {
  TPar2 &set = *m_sets[size_t(SetIndex)];
  m_seenNames = QStringList{Par2BaseName(m_current.FilePath).toLower()};
  // Files decoded before the set came are matched by their digests, as if
  // the set had been there; only the others are read again by a check job.
  bool matched = false;
  // Files decoded but not yet through the queue: their own jobs match them.
  const QSet<QString> waiting = waitingFilesOf(set);
  auto take = [&](const QString &name) {
    const QString lower = name.toLower();
    if (m_seenNames.contains(lower) || IsFileInUse(set.Folder + name) ||
        waiting.contains(set.Folder + name)) {
      return;
    }
    m_seenNames << lower;
    if (matchByDigest(set, set.Folder + name)) {
      matched = true;
      return;
    }
    QueueCheckJob(set, name, true);
  };
  for (const Tfileinfo &f : set.Files) {
    const QString actual = Par2FindInFolder(set.Folder, f.Name);
    if (!actual.isEmpty()) {
      take(Par2BaseName(actual));
    }
    for (const QString &piece : Par2ListFolder(set.Folder, f.Name + QStringLiteral(".???"))) {
      take(piece);
    }
  }
  QString base = set.IndexFileName;
  base.chop(qMin<qsizetype>(5, base.size()));
  for (const QString &volume : Par2ListFolder(set.Folder, base + QStringLiteral(".vol*.par2"))) {
    take(volume);
  }
  // Files of the set under other names: probed by their first 16 KB only.
  for (const QString &name : Par2ListFolder(set.Folder, QStringLiteral("*"))) {
    if (m_seenNames.contains(name.toLower()) || IsFileInUse(set.Folder + name) ||
        waiting.contains(set.Folder + name)) {
      continue;
    }
    if (matchByDigest(set, set.Folder + name)) {
      matched = true;
    } else if (HasFirst16KMD5(SetIndex, MD5OfFirst16K(set.Folder + name))) {
      QueueCheckJob(set, name, true);
    }
  }
  m_seenNames.clear();
  if (matched) {
    m_currentSet = SetIndex;
    RefreshAfterScan();
  }
}

void TPar2thread::loadSfvIndex(const QString &Path) {
  auto set = std::make_unique<TPar2>();
  if (!set->LoadSfvFile(Path)) {
    Log(true, Path + QStringLiteral(" - unable to load sfv!"), 2);
    return;
  }
  const int index = addSet(std::move(set));
  m_currentSet = index;
  m_lastResult = TPar2LoadResult{0, 0, index, true};
  AdoptJob(index, true);
  AddSetRow();
  TPar2 &sfv = *m_sets[size_t(index)];
  bool matched = false;
  for (const Tfileinfo &f : sfv.Files) {
    const QString actual = Par2FindInFolder(sfv.Folder, f.Name);
    if (!actual.isEmpty() && !IsFileInUse(actual)) {
      if (matchByDigest(sfv, actual)) {
        matched = true;
      } else {
        QueueCheckJob(sfv, Par2BaseName(actual), true);
      }
    }
    for (const QString &piece : Par2ListFolder(sfv.Folder, f.Name + QStringLiteral(".???"))) {
      if (!IsFileInUse(sfv.Folder + piece)) {
        QueueCheckJob(sfv, piece, true);
      }
    }
  }
  if (matched) {
    m_currentSet = index;
    RefreshAfterScan();
  }
  if (m_settings.PauseCollonUnrecoverable) {
    CheckUnrecoverable();
  }
}

QSet<QString> TPar2thread::waitingFilesOf(const TPar2 &Set) const {
  // Names only (no disk access) while the queue is held.
  return m_queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    QSet<QString> paths;
    for (const TPar2Job &job : jobs) {
      if (job.FilePath.isEmpty() ||
          (job.CollectionName != Set.CollectionName && job.CollectionId != Set.CollectionId)) {
        continue;
      }
      const QString path = CollapseSlashes(job.FilePath);
      if (matchesDataFile(job, path)) {
        paths.insert(path);
      }
    }
    return paths;
  });
}

bool TPar2thread::matchByDigest(TPar2 &Set, const QString &Path) {
  const std::optional<DecodedDigests::Entry> digest = m_decodedDigests.take(Path, Set.CollectionId);
  if (!digest) {
    return false;
  }
  // The steps a decoded file takes when its set is known (MatchDataFile).
  bool intact = false;
  int marked = 0;
  if (Set.IsSfv) {
    if (digest->CRC32) {
      marked = Set.MarkFileByNameAndCRC(*digest->CRC32, Path, &intact);
    }
  } else {
    marked = Set.MarkFileByNameAndMD5(digest->MD5, Path, &intact);
    if (marked == 0 && !intact) {
      marked = Set.MarkFileByMD5(digest->MD5, Path, &intact);
    }
  }
  return marked > 0 || intact;
}

void TPar2thread::MatchDataFile(const QString &FilePath) {
  const QString folder = Par2FolderOf(FilePath);
  // A set of its collection in its folder: each posting of a collection
  // that shares names with another keeps its files and its set in a folder
  // of its own, and a file of one is never checked against the other's set.
  auto belongs = [this, &folder](const TPar2 &set) {
    return (set.CollectionName == m_current.CollectionName ||
            set.CollectionId == m_current.CollectionId) &&
           CollapseSlashes(set.Folder) == folder;
  };
  auto fastMatched = [this](int index) {
    AdoptJob(index, false);
    RefreshAfterFastMatch();
  };
  // A match counts when it marked blocks or made a file intact (a file
  // whose blocks were all found elsewhere before).
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    int marked = 0;
    bool intact = false;
    if (set.IsSfv && m_current.CRC32) {
      marked = set.MarkFileByNameAndCRC(*m_current.CRC32, FilePath, &intact);
    } else {
      marked = set.MarkFileByNameAndMD5(m_current.FileMD5, FilePath, &intact);
    }
    if (marked > 0 || intact) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    bool intact = false;
    if (belongs(set) && !set.IsSfv &&
        (set.MarkFileByMD5(m_current.FileMD5, FilePath, &intact) > 0 || intact)) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    bool intact = false;
    if (!set.IsSfv && set.Folder == folder &&
        (set.MarkFileByMD5(m_current.FileMD5, FilePath, &intact) > 0 || intact)) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    m_lastResult = TPar2LoadResult{};
    set.ScanFile(FilePath, m_lastResult);
    m_lastResult.SetIndex = int(i);
    if (m_lastResult.Success) {
      AdoptJob(int(i), false);
      RefreshAfterScan();
      if (m_settings.PauseCollonUnrecoverable) {
        CheckUnrecoverable();
      }
      return;
    }
  }
  // No set took it: a set of its collection that comes later matches it by
  // this digest instead of reading it again.
  if (!Par2DigestIsZero(m_current.FileMD5) && !m_current.CollectionId.isEmpty()) {
    m_decodedDigests.remember(FilePath,
                              {m_current.CollectionId, m_current.FileMD5, m_current.CRC32});
  }
  if (!m_settings.PauseCollonUnrecoverable) {
    return;
  }
  const QString name = Par2BaseName(FilePath);
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    for (Tfileinfo &f : set.Files) {
      // A name whose blocks were found already (a job queued twice) is not
      // missing.
      if (f.Name.compare(name, Qt::CaseInsensitive) == 0 && f.FoundCount == 0) {
        f.Missing = true;
        m_lastResult = TPar2LoadResult{0, f.BlockCount, int(i), false};
        m_currentSet = int(i);
        CheckUnrecoverable();
        return;
      }
    }
  }
}

void TPar2thread::AdoptJob(int SetIndex, bool NameOnlyWhenGiven) {
  m_currentSet = SetIndex;
  // A check job reads a file of the set again and carries the set's id, not
  // a collection's: the set stays with its collection and its choices.
  if (m_current.Kind == TPar2Job::CheckAgain) {
    return;
  }
  TPar2 &set = *m_sets[size_t(SetIndex)];
  set.CollectionId = m_current.CollectionId;
  // A job without a password keeps the set's (typed in the PAR2 list, or
  // given when the collection was asked for one).
  if (!m_current.Password.isEmpty()) {
    set.Password = m_current.Password;
  }
  set.DeleteArchives = m_current.DeleteArchives;
  set.ExecuteCommand = m_current.ExecuteCommand;
  set.UnrarDir = m_current.UnrarDir;
  if (!NameOnlyWhenGiven || !m_current.CollectionName.isEmpty()) {
    set.CollectionName = m_current.CollectionName;
  }
}

int TPar2thread::MissingBlocks(int SetIndex) const {
  if (SetIndex < 0 || SetIndex >= int(m_sets.size())) {
    return 0;
  }
  const TPar2 &set = *m_sets[size_t(SetIndex)];
  qint64 missing = 0;
  for (const Tfileinfo &f : set.Files) {
    if (f.Missing) {
      missing += f.BlockCount;
    } else if (f.FoundCount > 0 && f.FoundCount < f.BlockCount) {
      // A file joined from split pieces fills up piece by piece: its blocks
      // are still coming until the collection has nothing left to fetch.
      if (!f.JoinTarget || m_current.LastOfCollection) {
        missing += f.BlockCount - f.FoundCount;
      }
    }
  }
  for (const Trecblckinfo &v : set.Volumes) {
    missing -= v.BlockCount;
  }
  return int(qBound<qint64>(qint64(INT_MIN), missing, qint64(INT_MAX)));
}

void TPar2thread::CheckUnrecoverable() {
  // A check job reads a file of a set again; the set's collection is judged
  // by its own jobs.
  if (m_current.Kind == TPar2Job::CheckAgain) {
    return;
  }
  if (m_lastResult.Success &&
      !(m_lastResult.Blocks > 0 && m_lastResult.Blocks > m_lastResult.Added)) {
    return;
  }
  const int index = m_lastResult.SetIndex;
  if (index < 0 || index >= int(m_sets.size())) {
    return;
  }
  // Files of the set still queued for checking may hold the blocks: the
  // count is judged once they are in.
  if (jobsWaitFor({Par2DigestHex(m_sets[size_t(index)]->SetId)})) {
    return;
  }
  if (const int missing = MissingBlocks(index); missing > 0) {
    m_steps->RefundWhenBeyondRepair(*this, *m_sets[size_t(index)], missing);
  }
}

void TPar2thread::QueueCheckJob(const TPar2 &Set, const QString &Name, bool WithJobValues,
                                const TPar2Digest &WholeMD5) {
  const QString path = Par2PathInFolder(Set.Folder, Name);
  if (path.isEmpty() || Par2IsWorkFile(path) || !FileExistsEx(path) || IsFileInUse(path)) {
    return;
  }
  TPar2Job job;
  job.FilePath = path;
  job.CollectionId = Par2DigestHex(Set.SetId);
  job.Kind = TPar2Job::CheckAgain;
  job.FileMD5 = WholeMD5;
  job.Unpack = TPar2Job::KeepRowChoice;
  job.Password = Set.Password;
  job.UnrarDir = Set.UnrarDir;
  if (WithJobValues) {
    job.DeleteArchives = m_current.DeleteArchives;
    job.ExecuteCommand = m_current.ExecuteCommand;
  }
  m_queues.Par2Jobs.push(std::move(job));
}

TPar2Digest TPar2thread::MD5OfFirst16K(const QString &FilePath) {
  QFile file(FilePath);
  if (!file.open(QIODevice::ReadOnly)) {
    return TPar2Digest{};
  }
  const QByteArray head = file.read(16384);
  return Par2Md5(head.constData(), size_t(head.size()));
}

bool TPar2thread::HasFirst16KMD5(int SetIndex, const TPar2Digest &Digest) const {
  if (SetIndex < 0 || SetIndex >= int(m_sets.size()) || Par2DigestIsZero(Digest)) {
    return false;
  }
  for (const Tfileinfo &f : m_sets[size_t(SetIndex)]->Files) {
    if (f.MD5First16K == Digest) {
      return true;
    }
  }
  return false;
}
