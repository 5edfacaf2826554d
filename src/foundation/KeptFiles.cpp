/*
 * Marks regular files in one process-wide set and mirrors that set in a text file. KeepFile adds a
 * mark and rewrites the store, while the clean-up side only looks marks up. SetKeptFilesStore
 * replaces the whole set, so it has to run before the first KeepFile, or marks made earlier are
 * lost from memory.
 */
#include "foundation/KeptFiles.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>
#include <QSet>

#include <mutex>
#include <sys/stat.h>

namespace {

struct FileKey {
  quint64 Device = 0;
  quint64 Inode = 0;
  bool operator==(const FileKey &) const = default;
};

// QSet finds this overload through the key's namespace; it must cover the same fields as the
// comparison.
size_t qHash(const FileKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.Device, key.Inode);
}

struct KeptList {
  std::mutex Lock;
  QSet<FileKey> Keys;
  QString Store;
};

KeptList &kept() {
  static KeptList list;
  return list;
}

// stat follows symbolic links, so a link yields its target's key. Missing paths and folders yield
// false.
bool keyOf(const QString &path, FileKey &key) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  key = {quint64(st.st_dev), quint64(st.st_ino)};
  return true;
}

// The caller must hold the list's lock; this function doesn't take it.
void save(const KeptList &list) {
  if (list.Store.isEmpty()) {
    return;
  }
  QByteArray text;
  for (const FileKey &key : list.Keys) {
    text += QByteArray::number(key.Device) + ' ' + QByteArray::number(key.Inode) + '\n';
  }
  SaveFile(list.Store, text);
}

} // namespace

void SetKeptFilesStore(const QString &File) {
  KeptList &list = kept();
  std::lock_guard guard(list.Lock);
  list.Store = File;
  // Cleared before the file is opened, so a missing store leaves an empty set.
  list.Keys.clear();
  QFile file(File);
  if (File.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    return;
  }
  // A file of our own, but bounded all the same.
  for (const QByteArray &line : file.read(1 << 20).split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    bool deviceOk = false;
    bool inodeOk = false;
    const FileKey key{fields.value(0).toULongLong(&deviceOk),
                      fields.value(1).toULongLong(&inodeOk)};
    // "2049 131" passes; the empty piece after the last line break has one field and is skipped.
    if (fields.size() == 2 && deviceOk && inodeOk) {
      list.Keys.insert(key);
    }
  }
}

void KeepFile(const QString &Path) {
  FileKey key;
  if (!keyOf(Path, key)) {
    return;
  }
  KeptList &list = kept();
  std::lock_guard guard(list.Lock);
  // A file already marked causes no rewrite of the store.
  if (!list.Keys.contains(key)) {
    list.Keys.insert(key);
    save(list);
  }
}

bool IsKeptFile(const QString &Path) {
  FileKey key;
  if (!keyOf(Path, key)) {
    return false;
  }
  KeptList &list = kept();
  std::lock_guard guard(list.Lock);
  return list.Keys.contains(key);
}

bool RemoveUnlessKept(const QString &Path) {
  return !IsKeptFile(Path) && QFile::remove(Path);
}
