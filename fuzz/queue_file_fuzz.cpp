// The queue folder as the program reads it at start (QueueStore): an index
// naming one collection, the input as that collection's file. What loads
// saves, and the saved folder loads and saves again to the same bytes.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"

#include <QDir>

namespace {

const QString Id = QStringLiteral("0123456789abcdef0123456789abcdef");

// Every file of the folder and its bytes, by name.
QMap<QString, QByteArray> contents(const QString &folder) {
  QMap<QString, QByteArray> out;
  const QDir dir(folder);
  for (const QString &name : dir.entryList(QDir::Files)) {
    out.insert(name, fuzz::readFile(dir.filePath(name)));
  }
  return out;
}

QueueLoadResult loadAndSave(const QString &from, const QString &to) {
  QueueModel model;
  QueueStore store(model);
  const QueueLoadResult loaded = store.downloadtreeLoad(from, QStringLiteral("/nonexistent"));
  fuzz::check(store.downloadtreeSave(to, true), "a loaded queue cannot be saved");
  return loaded;
}

} // namespace

ZENDRIK_FUZZ_TARGET(queue_file) {
  fuzz::InputReader in(data, size);
  // The index's version: 1 to the current one (older files read as theirs).
  const int version = 1 + in.byte() % QueueFile::CurrentVersion;
  const QString folder = fuzz::freshFolder(QStringLiteral("queue"));
  fuzz::writeFile(folder + QStringLiteral("/queue.idx"),
                  QByteArray::number(version) + "\r\n0\r\n" + Id.toLatin1() + "\r\n");
  fuzz::writeFile(folder + QLatin1Char('/') + Id + QStringLiteral(".zdk"), in.rest());

  const QString saved = fuzz::freshFolder(QStringLiteral("saved"));
  const QueueLoadResult first = loadAndSave(folder, saved);
  fuzz::check(first.IndexRead, "the index was not read");
  fuzz::check(first.Collections + first.Rejected.size() >= 1, "the collection was lost unreported");
  const QString again = fuzz::freshFolder(QStringLiteral("again"));
  const QueueLoadResult second = loadAndSave(saved, again);
  fuzz::check(second.Rejected.isEmpty() && second.Collections == first.Collections &&
                  second.Files == first.Files,
              "a queue we saved does not load whole");
  fuzz::check(contents(saved) == contents(again), "a queue we saved loads to other bytes");
  return 0;
}
