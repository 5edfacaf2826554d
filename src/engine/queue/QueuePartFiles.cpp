#include "engine/queue/QueuePartFiles.h"

#include "engine/decode/AssemblyRecord.h"
#include "engine/nntp/TaskRecords.h"
#include "engine/queue/LostCachedParts.h"
#include "engine/queue/QueueModel.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// The head and the tail of a part are read to find its yEnc lines.
constexpr qint64 EdgeBytes = 4096;
const QString PartPrefix = QStringLiteral("part.");

// The part numbers of the part files in a folder.
QSet<int> partNumbersIn(const QString &folder) {
  QSet<int> numbers;
  const QStringList names =
      QDir(folder).entryList({PartPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
  for (const QString &name : names) {
    bool ok = false;
    const int n = name.mid(PartPrefix.size()).toInt(&ok);
    // Only the plain form: "part.7", never a temporary "part.7.XXXXXX".
    if (ok && n > 0 && name == PartPrefix + QString::number(n)) {
      numbers.insert(n);
    }
  }
  return numbers;
}

} // namespace

bool IsWholePartFile(const QString &Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
    return false;
  }
  const QByteArray head = file.read(EdgeBytes);
  if (!head.contains("=ybegin ")) {
    return true; // another encoding, or plain text: nothing to check it by
  }
  const qint64 tailAt = qMax<qint64>(0, file.size() - EdgeBytes);
  const QByteArray tail = file.seek(tailAt) ? file.read(EdgeBytes) : QByteArray();
  return tail.contains("=yend");
}

TPartFilesFound ReconcilePartFiles(QueueModel &Queue, const QString &TempDir,
                                   JobQueue<TDownloadResult> &Results) {
  TPartFilesFound found;
  if (TempDir.isEmpty()) {
    return found;
  }
  const QStringList listed = QDir(TempDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  const QSet<QString> folders(listed.begin(), listed.end());
  QList<TLostPart> missing;
  for (int c = 0; c < Queue.collectionCount(); ++c) {
    QueueTreeNode *coll = Queue.collection(c);
    for (int f = 0; f < coll->childCount(); ++f) {
      QueueTreeNode *file = coll->child(f);
      const QString folder = TempDir + QLatin1Char('/') + file->Id;
      const QSet<int> onDisk = folders.contains(file->Id) ? partNumbersIn(folder) : QSet<int>();
      // The parts a followed assembly wrote into its work file are stored
      // there, whether or not the queue was saved after them.
      const int assembled = folders.contains(file->Id) ? AssembledParts(folder) : 0;
      const auto whole = [&](int n) {
        return n <= assembled ||
               (onDisk.contains(n) &&
                IsWholePartFile(folder + QLatin1Char('/') + PartPrefix + QString::number(n)));
      };
      for (int i = 0; i < file->PartCount(); ++i) {
        const char state = file->PartStates[i];
        if (state == PartDone && !whole(i + 1)) {
          missing.append({file->Id, i + 1});
        } else if (state == PartWaiting && !file->HeadOnly && whole(i + 1)) {
          const quint8 fileState = file->State;
          Queue.StartSegment({file, i}, TempDir);
          if (fileState == FilePaused) {
            Queue.SetFileState(file, FilePaused);
          }
          TDownloadResult r;
          r.MessageId = QString::fromLatin1(file->MessageIds.value(i));
          r.FileId = file->Id;
          r.PartNumber = i + 1;
          r.TempDirOrText = TempDir;
          r.Status = TResultStatus::Done;
          r.CollectionId = coll->Id;
          Results.push(std::move(r));
          ++found.Found;
        }
      }
    }
  }
  found.Missing = int(missing.size());
  RequeueLostParts(Queue, missing);
  return found;
}
