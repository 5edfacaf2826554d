// A file whose assembly fails is never reported decoded: it keeps its parts
// and its place in the queue (waiting for the decoder), the failure is
// logged with the system's reason and shown on its row, its collection is
// not announced, and the file is decoded once the cause is gone: by the
// user's Unpause, at the next start, or, for a full disk, by itself once
// there is room (the download is paused meanwhile).
#include "DecoderMainHostFixture.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueStore.h"
#include "foundation/Options.h"

#include <QFileInfo>

#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Lets the permission bits hold for this thread and the threads it starts
// afterwards, also when the tests run as root (capabilities are per thread
// and inherited at creation). Restored at destruction.
class PermissionBitsHold {
public:
  PermissionBitsHold() {
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &m_header, m_saved) != 0)
      return;
    __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      dropped[cap / 32].effective &= ~(1u << (cap % 32));
    m_dropped = ::syscall(SYS_capset, &m_header, dropped) == 0;
  }
  ~PermissionBitsHold() {
    if (m_dropped)
      ::syscall(SYS_capset, &m_header, m_saved);
  }
  // Whether a read-only folder refuses a new file here.
  static bool holds(const QString &probeFolder) {
    QDir().mkpath(probeFolder);
    QFile::setPermissions(probeFolder, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(probeFolder + QStringLiteral("/probe"));
    const bool refused = !probe.open(QIODevice::WriteOnly);
    QFile::setPermissions(probeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return refused;
  }

private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
};

// The file-size limit of the process (a full disk as a write sees it);
// SIGXFSZ is ignored meanwhile, as the program does, so writes fail with
// EFBIG instead of ending the process.
class FileSizeLimit {
public:
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, m_handler);
  }
  void set(rlim_t bytes) {
    rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  void lift() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
  rlimit m_saved{};
  void (*m_handler)(int) = SIG_DFL;
};

// The queue's Unpause reaches the decoder as the main window wires it.
class RetryingQueueServices : public QueueServices {
public:
  explicit RetryingQueueServices(DownloadResults &results) : m_results(results) {}
  void RetryDecode(QueueTreeNode *file) override { m_results.RetryDecode(file); }

private:
  DownloadResults &m_results;
};

class DecoderFailedAssemblyTest : public DecoderMainHostFixture {
protected:
  void SetUp() override {
    m_permissions = std::make_unique<PermissionBitsHold>(); // before the thread starts
    DecoderMainHostFixture::SetUp();
    TDecoderTimings t;
    t.RetryDelayMs = 20;
    t.SpaceRetryMs = 20;
    t.ProgressEveryMs = -1; // a progress call after every part
    m_thread.setTimings(t);
    m_model.setServices(&m_queueServices);
    m_host.setPauseButton({[this] { return m_pauseDown; }, [this](bool d) { m_pauseDown = d; }});
    m_permissionBitsHold = PermissionBitsHold::holds(m_dir.filePath(QStringLiteral("probe")));
    m_savedTempDir = Options.TempDir;
    Options.TempDir = m_dir.filePath(QStringLiteral("temp"));
    m_results.setSettingsSource([] { return TDownloadResultSettings::fromOptions(Options); });
    m_model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
    QDir().mkpath(m_dest);
  }
  void TearDown() override {
    QFile::setPermissions(m_dest, WritableFolder);
    DecoderMainHostFixture::TearDown();
    m_model.setServices(nullptr);
    Options.TempDir = m_savedTempDir;
    m_permissions.reset();
  }

  bool partsKept() const {
    for (int p = 1; p <= 2; ++p)
      if (!QFileInfo(partFolder() + QStringLiteral("/part.") + QString::number(p)).isFile())
        return false;
    return true;
  }
  QString statusText() const {
    return m_model.data(m_model.indexForNode(m_file, QueueModel::ColStatus)).toString();
  }
  static QStringList logLines() {
    QStringList lines;
    for (const auto &e : LogQueue.takeAll())
      lines << e->Text;
    return lines;
  }

  static constexpr QFile::Permissions ReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner;
  static constexpr QFile::Permissions WritableFolder = ReadOnlyFolder | QFile::WriteOwner;

  // Needed by the cases that make a folder read-only.
  void needPermissionBits() {
    if (!m_permissionBitsHold)
      GTEST_SKIP() << "read-only folders do not hold for this process";
  }

  std::unique_ptr<PermissionBitsHold> m_permissions;
  bool m_permissionBitsHold = false;
  RetryingQueueServices m_queueServices{m_results};
  bool m_pauseDown = false;
  QString m_savedTempDir;
  FileSizeLimit m_sizeLimit;
};

enum class TFailure { ReadOnlyDestination, FolderInTheWay, FileInTheWay, RenameRefused, DiskFull };

struct FailureCase {
  const char *name;
  TFailure kind;
  QString osText; // the system's reason, in the log and on the row
};

void PrintTo(const FailureCase &c, std::ostream *os) {
  *os << c.name;
}

class FailedAssemblyKinds : public DecoderFailedAssemblyTest,
                            public ::testing::WithParamInterface<FailureCase> {
protected:
  bool fullDisk() const { return GetParam().kind == TFailure::DiskFull; }
  void cause() {
    switch (GetParam().kind) {
    case TFailure::ReadOnlyDestination:
      QFile::setPermissions(m_dest, ReadOnlyFolder);
      break;
    case TFailure::FolderInTheWay: // the name the output is written under
      QDir().mkpath(m_dest + QStringLiteral("/zendrik.temp/inside"));
      break;
    case TFailure::FileInTheWay: // a file where the destination folder goes
      QDir(m_dest).removeRecursively();
      {
        QFile blocker(m_dest);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
      }
      break;
    case TFailure::RenameRefused:
      // The folder turns read-only while the last part is written: the
      // output exists, its rename to the final name is refused.
      m_host.onProgress = [this](int percent) {
        if (percent == 100)
          QFile::setPermissions(m_dest, ReadOnlyFolder);
      };
      break;
    case TFailure::DiskFull:
      m_sizeLimit.set(4000); // the file has 6000 bytes
      break;
    }
  }
  void removeCause() {
    m_host.onProgress = nullptr;
    m_sizeLimit.lift();
    QDir(m_dest + QStringLiteral("/zendrik.temp/inside")).removeRecursively();
    QDir(m_dest).rmdir(QStringLiteral("zendrik.temp"));
    if (QFileInfo(m_dest).isFile()) {
      QFile::remove(m_dest);
      QDir().mkpath(m_dest);
    }
    QFile::setPermissions(m_dest, WritableFolder);
  }
};

TEST_P(FailedAssemblyKinds, KeepThePartsAnnounceNothingAndDecodeOnceTheCauseIsGone) {
  const FailureCase &c = GetParam();
  if (c.kind == TFailure::ReadOnlyDestination || c.kind == TFailure::RenameRefused)
    needPermissionBits();
  addFile();
  cause();
  finishParts();
  ASSERT_TRUE(spinUntil(
      [&] { return !m_file->DecodeError.isEmpty() && m_host.DecoderHeldForSpace == fullDisk(); }));

  // Nothing reported: the file waits for the decoder with its parts.
  EXPECT_NE(m_model.FindFileById(m_fileId), nullptr);
  EXPECT_TRUE(m_file->DecodePending);
  EXPECT_TRUE(partsKept());
  EXPECT_FALSE(QFileInfo::exists(decodedPath()));
  EXPECT_TRUE(m_file->DecodeError.contains(c.osText)) << m_file->DecodeError.toStdString();
  EXPECT_TRUE(statusText().contains(c.osText)) << statusText().toStdString();
  EXPECT_EQ(m_services.Announced, 0);
  EXPECT_EQ(m_services.HistoryRecords, 0);
  EXPECT_EQ(m_results.FinishedCollectionsCount, 0);
  const QStringList log = logLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) {
    return l.contains(QStringLiteral("[Dec]")) && l.contains(c.osText);
  })) << log.join(QLatin1Char('\n')).toStdString();
  // The shut-down sweep leaves the part folder of a file still queued.
  m_model.DeleteOrphanTempFolders();
  EXPECT_TRUE(partsKept());

  if (fullDisk()) {
    // Held like a full drive, with the download paused.
    EXPECT_TRUE(m_host.DecoderHeldForSpace);
    EXPECT_TRUE(m_host.PausedForSpace);
    EXPECT_TRUE(m_pauseDown);
    // Unpause does not queue the file twice while the thread holds it.
    m_model.ResumeFile(m_file);
    EXPECT_EQ(m_decoderJobs.count(), 0);
  } else {
    EXPECT_FALSE(m_pauseDown);
    // A retry before the cause is gone fails the same way, and still keeps all.
    m_model.ResumeFile(m_file);
    EXPECT_TRUE(m_file->DecodeError.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !m_file->DecodeError.isEmpty(); }));
    EXPECT_TRUE(partsKept());
  }

  removeCause();
  if (!fullDisk())
    m_model.ResumeFile(m_file); // the user's Unpause
  ASSERT_TRUE(spinUntil([&] {
    m_host.WatchSpaceHold(); // the one-second watcher
    return m_model.FindFileById(m_fileId) == nullptr;
  }));
  EXPECT_EQ(decoded(), m_original);
  EXPECT_EQ(m_services.Announced, 1);
  EXPECT_EQ(m_results.FinishedCollectionsCount, 1);
  EXPECT_FALSE(QFileInfo::exists(m_dest + QStringLiteral("/zendrik.temp")));
  EXPECT_FALSE(m_pauseDown);
  EXPECT_FALSE(m_host.PausedForSpace);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedAssemblyKinds,
    ::testing::Values(
        FailureCase{"read_only_destination", TFailure::ReadOnlyDestination,
                    QStringLiteral("Permission denied")},
        FailureCase{"folder_in_the_way", TFailure::FolderInTheWay,
                    QStringLiteral("Is a directory")},
        FailureCase{"file_in_the_way", TFailure::FileInTheWay, QStringLiteral("Not a directory")},
        FailureCase{"rename_refused", TFailure::RenameRefused, QStringLiteral("Permission denied")},
        FailureCase{"disk_full", TFailure::DiskFull, QStringLiteral("File too large")}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// Unpausing the collection retries its failed files too.
TEST_F(DecoderFailedAssemblyTest, UnpausingTheCollectionRetriesItsFailedFiles) {
  needPermissionBits();
  addFile();
  QFile::setPermissions(m_dest, ReadOnlyFolder);
  finishParts();
  ASSERT_TRUE(spinUntil([&] { return !m_file->DecodeError.isEmpty(); }));
  QFile::setPermissions(m_dest, WritableFolder);
  m_model.PauseResumeCollection(m_coll, false, false);
  ASSERT_TRUE(decodedAndGone());
  EXPECT_EQ(decoded(), m_original);
}

// At the next start the saved queue queues the file for the decoder again.
TEST_F(DecoderFailedAssemblyTest, AFailedFileIsDecodedAgainAtTheNextStart) {
  needPermissionBits();
  addFile();
  QFile::setPermissions(m_dest, ReadOnlyFolder);
  finishParts();
  ASSERT_TRUE(spinUntil([&] { return !m_file->DecodeError.isEmpty(); }));
  const QString queueFolder = m_dir.filePath(QStringLiteral("queue"));
  QDir().mkpath(queueFolder);
  ASSERT_TRUE(QueueStore(m_model).downloadtreeSave(queueFolder, true));

  QueueModel restarted;
  const QueueLoadResult loaded =
      QueueStore(restarted).downloadtreeLoad(queueFolder, Options.TempDir);
  ASSERT_EQ(loaded.DecoderJobs.size(), 1);
  EXPECT_EQ(loaded.DecoderJobs.first(),
            (TDecoderJob{partFolder(), m_dest, 2, m_file->Name, m_fileId}));
  QueueTreeNode *file = restarted.FindFileById(m_fileId);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->DecodePending);
  EXPECT_TRUE(file->DecodeError.isEmpty());
}

} // namespace
