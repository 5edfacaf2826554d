#include "foundation/SyncFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Syncs issued at the same time share the file system's journal commits.
constexpr size_t SyncThreads = 8;

// True when synced or no longer there.
bool syncPath(const QString &path, bool folder) {
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) {
    return errno == ENOENT;
  }
  const bool ok = (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0 ||
                  // Some file systems refuse to sync a folder at all.
                  (folder && (errno == EINVAL || errno == ENOTSUP));
  ::close(fd);
  return ok;
}

// work(i) for every i below count, on up to SyncThreads threads.
template <typename Work> void onThreads(size_t count, Work work) {
  std::atomic<size_t> next{0};
  const auto run = [&] {
    for (size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < std::min(SyncThreads, count); ++t) {
    helpers.emplace_back(run);
  }
  run();
  for (std::thread &helper : helpers) {
    helper.join();
  }
}

} // namespace

std::vector<bool> SyncFilesTogether(const QStringList &paths) {
  std::vector<bool> synced(size_t(paths.size()), false);
  std::vector<char> ok(size_t(paths.size()), 0); // written by the threads
  onThreads(synced.size(), [&](size_t i) { ok[i] = syncPath(paths[qsizetype(i)], false); });
  QStringList folders;
  QHash<QString, qsizetype> folderOf;
  std::vector<qsizetype> fileFolder(synced.size());
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString folder = QFileInfo(paths[i]).absolutePath();
    auto it = folderOf.constFind(folder);
    if (it == folderOf.cend()) {
      it = folderOf.insert(folder, folders.size());
      folders.append(folder);
    }
    fileFolder[size_t(i)] = *it;
  }
  std::vector<char> folderOk(size_t(folders.size()), 0);
  onThreads(folderOk.size(),
            [&](size_t i) { folderOk[i] = syncPath(folders[qsizetype(i)], true); });
  for (size_t i = 0; i < synced.size(); ++i) {
    synced[i] = ok[i] && folderOk[size_t(fileFolder[i])];
  }
  return synced;
}
