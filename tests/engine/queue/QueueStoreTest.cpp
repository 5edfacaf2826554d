#include "engine/queue/QueueStore.h"

#include "QueueTestSupport.h"
#include "engine/queue/QueueDisk.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <map>

using namespace queuetest;

namespace {

using Dump = std::map<QString, QByteArray>; // collection id -> its file bytes

Dump dump(const QueueModel &model) {
  Dump d;
  for (int i = 0; i < model.collectionCount(); ++i) {
    d[model.collection(i)->Id] = QueueFile::WriteCollection(*model.collection(i));
  }
  return d;
}

QStringList ids(const QueueModel &model) {
  QStringList out;
  for (int i = 0; i < model.collectionCount(); ++i) {
    out.append(model.collection(i)->Id);
  }
  return out;
}

void copyFolder(const QString &from, const QString &to) {
  QDir().mkpath(to);
  for (const QString &name : QDir(from).entryList(QDir::Files)) {
    QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
  }
}

// A queue of four collections with mixed states and flags.
void fillQueue(QueueModel &model) {
  QueueTreeNode *a = addCollection(model, QStringLiteral("alpha"), 3, 5, 700);
  a->Password = QStringLiteral("secret");
  a->Unpack = true;
  a->ExecuteCommand = QStringLiteral("run $col");
  a->RefundEligible = true;
  a->HasSmallPar2 = true;
  a->ReceivedBytes = 12345;
  QueueTreeNode *b = addCollection(model, QStringLiteral("beta äöü"), 2, 3, 50, CollectionPaused);
  b->DeleteArchives = 2;
  b->CompletionRecorded = true;
  QueueTreeNode *c = addCollection(model, QStringLiteral("gamma"), 4, 2, 1 << 20);
  model.PauseFile(c->child(1));
  model.SetPartState(c->child(0), 0, PartDone);
  c->child(0)->Size += c->child(0)->PartSizes[0];
  model.QueueRemainingBytes -= c->child(0)->PartSizes[0];
  model.SetPartState(c->child(0), 1, PartGivenUp);
  c->child(0)->Incomplete = true;
  c->child(2)->DownloadedBefore = true;
  c->child(3)->MessageIds[1].clear();
  addCollection(model, QStringLiteral("delta"), 1, 1, 10);
  for (int i = 0; i < model.collectionCount(); ++i) {
    model.collection(i)->Dirty = true;
  }
}

QueueLoadResult loadInto(QueueModel &model, const QString &folder) {
  QueueStore store(model);
  return store.downloadtreeLoad(folder, QStringLiteral("/tmp/parts"));
}

} // namespace

TEST(QueueStore, SaveAndReloadKeepStatesCountersAndRemainingBytes) {
  QTemporaryDir dir;
  QueueModel model;
  fillQueue(model);
  model.TransferredBytes = 9876543210;
  // A file that is being fetched right now.
  QueueTreeNode *running = model.collection(0)->child(1);
  const QueueSegment seg = model.FindNextWaitingSegment(45000, 5);
  ASSERT_TRUE(seg);
  model.StartSegment(seg, QStringLiteral("/tmp/parts"));
  ASSERT_EQ(seg.File, model.collection(0)->child(0));
  model.StartSegment(model.FindNextWaitingSegment(45000, 5), QString());
  model.SetFileState(running, FileRetryWait);

  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  EXPECT_EQ(running->State, FileQueued); // written, and set, as queued

  QueueModel back;
  const QueueLoadResult r = loadInto(back, dir.path());
  EXPECT_TRUE(r.IndexRead);
  EXPECT_FALSE(r.UsedOldIndex);
  EXPECT_EQ(r.Collections, 4);
  EXPECT_EQ(r.Files, 10);
  EXPECT_EQ(back.TransferredBytes, 9876543210);
  EXPECT_EQ(ids(back), ids(model));
  EXPECT_EQ(back.QueueRemainingBytes, model.QueueRemainingBytes);
  EXPECT_EQ(back.QueueRemainingBytes, back.RecomputeQueueRemainingBytes());
  EXPECT_FALSE(back.FullSavePending);
  EXPECT_TRUE(back.CheckIndex());
  // The parts that were being fetched wait again.
  QueueTreeNode *first = back.collection(0)->child(0);
  EXPECT_EQ(first->PartStates, QByteArray("11111"));
  EXPECT_EQ(first->State, FileQueued);
  EXPECT_EQ(first->RunningParts, 0);
  EXPECT_EQ(back.collection(0)->RunningParts, 0);
  EXPECT_EQ(back.collection(0)->Password, QStringLiteral("secret"));
  EXPECT_TRUE(back.collection(0)->RefundEligible);
  EXPECT_EQ(back.collection(1)->Name, QStringLiteral("beta äöü"));
  EXPECT_EQ(back.collection(1)->State, CollectionPaused);
  EXPECT_EQ(back.collection(2)->child(1)->State, FilePaused);
  EXPECT_EQ(back.collection(2)->child(0)->PartStates, QByteArray("30"));
  EXPECT_TRUE(back.collection(2)->child(3)->MessageIds[1].isEmpty());
  EXPECT_EQ(back.QueueIndex.Count(), model.QueueIndex.Count());
  EXPECT_EQ(back.FindFileById(first->Id), first);
  EXPECT_FALSE(back.collection(0)->Dirty);
  // Everything else is byte for byte what was saved.
  for (QueueTreeNode *f : {first, model.collection(0)->child(0)}) {
    model.SetPartState(f, 0, PartWaiting);
    model.SetPartState(f, 1, PartWaiting);
  }
  EXPECT_EQ(dump(back), dump(model));
}

namespace {

// Little-endian fields one after another, as the collection file's table
// gives them: a string is a signed 32-bit byte count and the bytes.
class HandMadeRecord {
public:
  HandMadeRecord &u8(quint8 v) {
    m_bytes.append(char(v));
    return *this;
  }
  HandMadeRecord &i32(qint32 v) { return raw(&v, 4); }
  HandMadeRecord &i64(qint64 v) { return raw(&v, 8); }
  HandMadeRecord &date(double v) { return raw(&v, 8); }
  HandMadeRecord &str(const QByteArray &s) {
    i32(qint32(s.size()));
    m_bytes.append(s);
    return *this;
  }
  const QByteArray &bytes() const { return m_bytes; }

private:
  HandMadeRecord &raw(const void *v, int n) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    m_bytes.append(static_cast<const char *>(v), n);
    return *this;
  }
  QByteArray m_bytes;
};

} // namespace

// A folder written by hand from the format's table, not by the writer: the
// load takes every field from its place, and the writer gives back the same
// bytes.
TEST(QueueStore, AFileMadeByHandFromTheFormatLoadsAndIsWrittenTheSame) {
  const QByteArray id = "0123456789abcdef0123456789abcdef";
  const QByteArray fileId = "fedcba9876543210fedcba9876543210";
  HandMadeRecord f;
  f.u8(99)                      // State: paused
      .str("Hand Made")         // Name
      .str("30 kB")             // SizeText
      .i64(1000)                // ReceivedBytes
      .i64(30000)               // Remaining
      .i64(31000)               // Size
      .date(46000.5)            // PostDate
      .str("1/2")               // PartsText
      .u8(1)                    // Unpack
      .str(id)                  // Id
      .str("/dl/Hand Made/")    // DownloadDir
      .str("")                  // Password: an empty string is four zero bytes
      .str("/unrar/")           // UnrarDir
      .i32(3)                   // Percent
      .u8(2)                    // DeleteArchives
      .str("run $col")          // ExecuteCommand
      .u8(1)                    // CompletionRecorded
      .u8(0)                    // HasSmallPar2
      .u8(1);                   // RefundEligible
  f.u8(2)                       // file State: paused
      .str("a.rar")             // Name
      .str("30 kB")             // SizeText
      .i64(1000)                // ReceivedBytes
      .i64(30000)               // Remaining
      .i64(31000)               // Size
      .date(46000.25)           // PostDate
      .i32(qint32(0xCAFEF00Du)) // ItemKey
      .u8(1)                    // DownloadedBefore
      .u8(0)                    // Incomplete
      .str("1/2")               // PartsText
      .str("alt.test")          // Groups
      .str("me@x")              // Poster
      .i32(3)                   // Percent
      .str(fileId)              // Id
      .i32(2)                   // AvailableParts
      .i32(2)                   // N part slots
      .str("one@x")
      .str("two@x") // MessageIds
      .str("3")
      .str("1") // PartStates
      .str("1000")
      .str("30000") // PartSizes, as decimal text
      .i32(0)
      .date(0)
      .i32(0)
      .date(0)           // retry count and time per slot
      .u8(0)             // DecodePending
      .str("posting 2"); // PostingFolder
  ASSERT_EQ(f.bytes().mid(f.bytes().indexOf("/dl/Hand Made/") + 14, 4), QByteArray(4, '\0'));

  QTemporaryDir dir;
  writeFileOrFail(dir.filePath(QString::fromLatin1(id) + QStringLiteral(".zdk")), f.bytes());
  writeFileOrFail(dir.filePath(QStringLiteral("queue.idx")), "5\r\n123456789012\r\n" + id + "\r\n");
  QueueModel back;
  const QueueLoadResult r = loadInto(back, dir.path());
  EXPECT_EQ(r.Version, 5);
  EXPECT_EQ(back.TransferredBytes, 123456789012);
  ASSERT_EQ(back.collectionCount(), 1);
  const QueueTreeNode *c = back.collection(0);
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(c->Name, QStringLiteral("Hand Made"));
  EXPECT_EQ(c->SizeText, QStringLiteral("30 kB"));
  EXPECT_EQ(c->ReceivedBytes, 1000);
  EXPECT_EQ(c->Remaining, 30000);
  EXPECT_EQ(c->Size, 31000);
  EXPECT_EQ(c->PostDate, 46000.5);
  EXPECT_EQ(c->PartsText, QStringLiteral("1/2"));
  EXPECT_TRUE(c->Unpack);
  EXPECT_EQ(c->Id, QString::fromLatin1(id));
  EXPECT_EQ(c->DownloadDir, QStringLiteral("/dl/Hand Made/"));
  EXPECT_TRUE(c->Password.isEmpty());
  EXPECT_EQ(c->UnrarDir, QStringLiteral("/unrar/"));
  EXPECT_EQ(c->Percent, 3);
  EXPECT_EQ(c->DeleteArchives, 2);
  EXPECT_EQ(c->ExecuteCommand, QStringLiteral("run $col"));
  EXPECT_TRUE(c->CompletionRecorded);
  EXPECT_FALSE(c->HasSmallPar2);
  EXPECT_TRUE(c->RefundEligible);
  ASSERT_EQ(c->childCount(), 1);
  const QueueTreeNode *file = c->child(0);
  EXPECT_EQ(file->State, FilePaused);
  EXPECT_EQ(file->Name, QStringLiteral("a.rar"));
  EXPECT_EQ(file->PostDate, 46000.25);
  EXPECT_EQ(file->ItemKey, 0xCAFEF00Du);
  EXPECT_TRUE(file->DownloadedBefore);
  EXPECT_FALSE(file->Incomplete);
  EXPECT_EQ(file->Groups, QStringLiteral("alt.test"));
  EXPECT_EQ(file->Poster, QStringLiteral("me@x"));
  EXPECT_EQ(file->Id, QString::fromLatin1(fileId));
  EXPECT_EQ(file->AvailableParts, 2);
  EXPECT_EQ(file->MessageIds, (QList<QByteArray>{"one@x", "two@x"}));
  EXPECT_EQ(file->PartStates, QByteArray("31"));
  EXPECT_EQ(file->PartSizes, (QList<qint64>{1000, 30000}));
  EXPECT_FALSE(file->DecodePending);
  EXPECT_EQ(file->PostingFolder, QStringLiteral("posting 2"));
  EXPECT_EQ(back.QueueRemainingBytes, 0); // a paused collection counts nothing

  EXPECT_EQ(QueueFile::WriteCollection(*c), f.bytes());
}

TEST(QueueStore, FilesWaitingForTheDecoderAreHandedOnAgain) {
  QTemporaryDir dir;
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("dec"), 2, 3);
  QueueTreeNode *f = c->child(1);
  for (int i = 0; i < 3; ++i) {
    model.SetPartState(f, i, PartDone);
  }
  f->DecodePending = true;
  c->Dirty = true;
  QueueStore(model).downloadtreeSave(dir.path(), false);
  QueueModel back;
  const QueueLoadResult r = loadInto(back, dir.path());
  ASSERT_EQ(r.DecoderJobs.size(), 1);
  EXPECT_EQ(r.DecoderJobs[0], (TDecoderJob{QStringLiteral("/tmp/parts/") + f->Id, c->DownloadDir, 3,
                                           f->Name, f->Id}));
  EXPECT_EQ(back.DecodeIndex.Find(f->Id), back.collection(0)->child(1));
  EXPECT_EQ(back.collection(0)->child(1)->Percent, -1);
}

TEST(QueueStore, OnlyDirtyCollectionsAreRewrittenAndDeletedOnesGo) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  QueueModel model;
  fillQueue(model);
  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  EXPECT_TRUE(d.exists(QStringLiteral("queue.idx")));
  EXPECT_TRUE(d.entryList({QStringLiteral("old_*.zdk")}).isEmpty());

  QueueTreeNode *renamed = model.collection(1);
  renamed->Name = QStringLiteral("renamed");
  renamed->Dirty = true;
  const QString gone = model.collection(3)->Id;
  model.DeleteCollection(model.collection(3));
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  EXPECT_EQ(d.entryList({QStringLiteral("old_*.zdk")}),
            QStringList{QStringLiteral("old_") + renamed->Id + QStringLiteral(".zdk")});
  EXPECT_TRUE(d.exists(QStringLiteral("old_queue.idx")));
  EXPECT_TRUE(d.exists(gone + QStringLiteral(".zdk"))); // goes at the following save
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  EXPECT_FALSE(d.exists(gone + QStringLiteral(".zdk")));
  EXPECT_TRUE(d.entryList({QStringLiteral("old_*.zdk")}).isEmpty());
  EXPECT_EQ(fileBytes(d.filePath(QStringLiteral("queue.idx"))),
            "5\r\n0\r\n" + ids(model).join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

TEST(QueueStore, OlderIndexVersionsLoadAndTriggerAFullRewrite) {
  QTemporaryDir dir;
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("v3"), 1, 2);
  c->RefundEligible = true;
  c->HasSmallPar2 = true;
  c->CompletionRecorded = true;
  // A version 3 file: the collection record ends before RefundEligible, its
  // one file record before PostingFolder (an empty string, 4 bytes).
  QByteArray bytes = QueueFile::WriteCollection(*c);
  const qsizetype fileRecord = bytes.indexOf(c->child(0)->Name.toUtf8()) - 4 - 1;
  bytes.remove(fileRecord - 1, 1);
  bytes.chop(4);
  writeFileOrFail(dir.filePath(c->Id + QStringLiteral(".zdk")), bytes);
  writeFileOrFail(dir.filePath(QStringLiteral("queue.idx")),
                  "3\r\n77\r\n" + c->Id.toLatin1() + "\r\n");

  QueueModel back;
  const QueueLoadResult r = loadInto(back, dir.path());
  EXPECT_EQ(r.Version, 3);
  ASSERT_EQ(back.collectionCount(), 1);
  EXPECT_FALSE(back.collection(0)->RefundEligible);
  EXPECT_TRUE(back.collection(0)->HasSmallPar2);
  EXPECT_EQ(back.collection(0)->child(0)->Name, c->child(0)->Name);
  EXPECT_TRUE(back.FullSavePending);
  QueueStore store(back);
  ASSERT_TRUE(store.SaveQueue(dir.path()));
  EXPECT_FALSE(back.FullSavePending);
  EXPECT_EQ(fileBytes(dir.filePath(c->Id + QStringLiteral(".zdk"))),
            QueueFile::WriteCollection(*back.collection(0)));
  EXPECT_TRUE(fileBytes(dir.filePath(QStringLiteral("queue.idx"))).startsWith("5\r\n77\r\n"));
}

TEST(QueueStore, BadOrMissingIndexFallsBackToTheOldOne) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  QueueModel model;
  fillQueue(model);
  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  const Dump first = dump(model);
  model.collection(0)->Name = QStringLiteral("second");
  model.collection(0)->Dirty = true;
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));

  for (const QByteArray &index : {QByteArray("5\r\nnot a number\r\n"), QByteArray()}) {
    if (index.isEmpty()) {
      QFile::remove(d.filePath(QStringLiteral("queue.idx")));
    } else {
      writeFileOrFail(d.filePath(QStringLiteral("queue.idx")), index);
    }
    QueueModel back;
    const QueueLoadResult r = loadInto(back, dir.path());
    EXPECT_TRUE(r.UsedOldIndex);
    // The old index comes with the old_ copies of the collection files.
    EXPECT_EQ(dump(back), first);
  }
  // Without either index (as a first save cut before its index leaves the
  // folder) the queue is made of the collection files themselves.
  QFile::remove(d.filePath(QStringLiteral("old_queue.idx")));
  QueueModel unlisted;
  const QueueLoadResult r = loadInto(unlisted, dir.path());
  EXPECT_TRUE(r.IndexRead);
  EXPECT_EQ(r.Unlisted, unlisted.collectionCount());
  EXPECT_EQ(unlisted.collectionCount(), int(first.size()));
}

TEST(QueueStore, DamagedCollectionFilesAreRefusedAndTheRestLoads) {
  QTemporaryDir dir;
  QueueModel model;
  fillQueue(model);
  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  const Dump saved = dump(model);
  const QString victim = model.collection(2)->Id;
  const QString path = dir.filePath(victim + QStringLiteral(".zdk"));
  const QByteArray good = fileBytes(path);

  // Offsets in the first file record of the victim (collection "gamma").
  const QueueTreeNode *f0 = model.collection(2)->child(0);
  const qsizetype slotCount = good.indexOf(f0->Id.toLatin1()) + f0->Id.size() + 4;
  auto patched = [&](qsizetype at, qint32 value) {
    QByteArray b = good;
    qToLittleEndian(value, reinterpret_cast<uchar *>(b.data() + at));
    return b;
  };
  const qsizetype nameLength = 1; // the collection name's length field
  // The files a cut after `bytes` leaves whole.
  const QueueTreeNode *gamma = model.collection(2);
  const auto wholeFiles = [&](qsizetype bytes) {
    int whole = 0;
    std::vector<TQueueNodeData> files;
    for (int k = 1; k <= gamma->childCount(); ++k) {
      files.push_back(*gamma->child(k - 1));
      if (QueueFile::WriteCollection(*gamma, files).size() <= bytes) {
        whole = k;
      }
    }
    return whole;
  };
  struct Case {
    const char *what;
    QByteArray bytes;
    int filesKept; // the victim's files read before the damage; 0: refused
  };
  const Case cases[] = {
      {"cut in the middle", good.left(good.size() / 2), wholeFiles(good.size() / 2)},
      {"cut by one byte", good.chopped(1), gamma->childCount() - 1},
      {"one byte", good.left(1), 0},
      {"huge slot count", patched(slotCount, 0x7FFFFFFF), 0},
      {"negative slot count", patched(slotCount, -5), 0},
      {"negative string length", patched(nameLength, -1), 0},
      {"huge string length", patched(nameLength, 0x7FFFFFF0), 0},
      {"file record first", QByteArray(1, '\1') + good.mid(1), 0},
      {"trailing garbage", good + QByteArray("\x05\xff\xff", 3), gamma->childCount()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeFileOrFail(path, c.bytes);
    QueueModel back;
    const QueueLoadResult r = loadInto(back, dir.path());
    ASSERT_EQ(r.DamagedFiles.size(), 1);
    EXPECT_EQ(r.DamagedFiles[0].Id, victim);
    EXPECT_FALSE(r.DamagedFiles[0].KeptAs.isEmpty()); // kept aside, never deleted
    Dump expected = saved;
    expected.erase(victim);
    Dump got = dump(back);
    if (c.filesKept == 0) {
      EXPECT_EQ(r.Rejected, QStringList{victim});
    } else {
      // The collection as far as its file holds it whole, its totals from
      // the files read.
      EXPECT_TRUE(r.Rejected.isEmpty());
      EXPECT_EQ(r.DamagedFiles[0].FilesRead, c.filesKept);
      const QueueTreeNode *read = back.FindCollectionById(victim);
      ASSERT_NE(read, nullptr);
      ASSERT_EQ(read->childCount(), c.filesKept);
      qint64 size = 0;
      for (int f = 0; f < c.filesKept; ++f) {
        EXPECT_EQ(read->child(f)->Name, gamma->child(f)->Name);
        size += gamma->child(f)->Size;
      }
      EXPECT_EQ(read->Size, size);
      EXPECT_EQ(read->Name, gamma->Name);
      EXPECT_TRUE(read->Dirty); // written again: its file was moved aside
      got.erase(victim);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(back.QueueRemainingBytes, back.RecomputeQueueRemainingBytes());
    EXPECT_TRUE(back.CheckIndex());
  }

  // With an old_ copy from the save before, that copy is loaded instead.
  writeFileOrFail(path, good);
  model.collection(2)->Name = QStringLiteral("gamma 2");
  model.collection(2)->Dirty = true;
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  writeFileOrFail(path, fileBytes(path).left(40));
  QueueModel back;
  loadInto(back, dir.path());
  EXPECT_EQ(dump(back), saved);
}

// A queue large enough to be read on several threads loads as one read in
// order would: the same records, the index's order, a damaged and a missing
// file refused in their places, the decoder's files handed on in queue order.
TEST(QueueStore, ManyCollectionsLoadInTheIndexOrder) {
  QTemporaryDir dir;
  QueueModel model;
  for (int c = 0; c < 600; ++c) {
    QueueTreeNode *coll = addCollection(model, QStringLiteral("collection %1").arg(c), 3, 4, 700);
    coll->Dirty = true;
    if (c % 97 == 5) {
      coll->child(1)->DecodePending = true;
      coll->child(1)->Percent = -1; // as the load shows a file waiting for the decoder
    }
  }
  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  const QString damaged = model.collection(250)->Id;
  const QString missing = model.collection(400)->Id;
  writeFileOrFail(dir.filePath(damaged + QStringLiteral(".zdk")), QByteArray("\x05", 1));
  ASSERT_TRUE(QFile::remove(dir.filePath(missing + QStringLiteral(".zdk"))));
  Dump expected = dump(model);
  expected.erase(damaged);
  expected.erase(missing);
  QStringList order = ids(model);
  order.removeOne(damaged);
  order.removeOne(missing);
  QStringList decoding;
  for (int c = 0; c < model.collectionCount(); ++c) {
    if (c % 97 == 5) {
      decoding << model.collection(c)->child(1)->Id;
    }
  }

  QueueModel back;
  const QueueLoadResult r = loadInto(back, dir.path());
  EXPECT_EQ(r.Rejected, (QStringList{damaged, missing}));
  EXPECT_EQ(ids(back), order);
  EXPECT_EQ(dump(back), expected);
  QStringList handedOn;
  for (const TDecoderJob &job : r.DecoderJobs) {
    handedOn << job.FileId;
  }
  EXPECT_EQ(handedOn, decoding);
  EXPECT_EQ(back.QueueRemainingBytes, back.RecomputeQueueRemainingBytes());
  EXPECT_TRUE(back.CheckIndex());
}

TEST(QueueStore, HostileIdsNeverBecomePaths) {
  QTemporaryDir dir;
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("x"), 1, 1);
  QByteArray bytes = QueueFile::WriteCollection(*c);
  bytes.replace(c->child(0)->Id.toLatin1(), QByteArray("../../../../tmp/evil_file_id_xyz"));
  writeFileOrFail(dir.filePath(c->Id + QStringLiteral(".zdk")), bytes);
  writeFileOrFail(dir.filePath(QStringLiteral("queue.idx")), "5\r\n0\r\n../outside\r\n" +
                                                                 c->Id.toLatin1() + "\r\n" +
                                                                 c->Id.toLatin1() + "\r\n");
  QueueModel back;
  loadInto(back, dir.path());
  ASSERT_EQ(back.collectionCount(), 1);
  EXPECT_TRUE(QueueModel::IsValidNodeId(back.collection(0)->child(0)->Id));
  EXPECT_TRUE(back.collection(0)->Dirty); // to be written with the new file id
}

// A save stopped after any number of its steps (a write block, a sync, a
// rename, a removal) still leaves the last good queue: every collection
// loads in its version before or after the save, and the index is the old or
// the new one.
TEST(QueueStore, InterruptedSaveAlwaysLeavesAReadableQueue) {
  QTemporaryDir root;
  const QString good = root.filePath(QStringLiteral("good"));
  QDir().mkpath(good);
  {
    QueueModel model;
    fillQueue(model);
    // Big enough for several write blocks per file.
    addCollection(model, QStringLiteral("big"), 3, 3000, 100)->Dirty = true;
    ASSERT_TRUE(QueueStore(model).downloadtreeSave(good, false));
  }
  QueueModel reference;
  loadInto(reference, good);
  const Dump before = dump(reference);
  const QStringList idsBefore = ids(reference);

  for (int budget = 0;; ++budget) {
    SCOPED_TRACE(budget);
    const QString work = root.filePath(QStringLiteral("w%1").arg(budget));
    copyFolder(good, work);
    QueueModel model;
    loadInto(model, work);
    // Changes since the last save: a rename, a pause, a deletion, an import.
    model.collection(0)->Name = QStringLiteral("changed");
    model.collection(0)->Dirty = true;
    model.PauseFile(model.collection(2)->child(2));
    model.DeleteCollection(model.collection(3));
    addCollection(model, QStringLiteral("new"), 2, 2)->Dirty = true;
    model.collection(4)->Dirty = true; // "big" rewritten as well
    const Dump after = dump(model);
    const QStringList idsAfter = ids(model);

    QueueDisk disk;
    disk.setStepBudget(budget);
    const bool complete = QueueStore(model, &disk).downloadtreeSave(work, budget % 2 == 1);

    QueueModel back;
    const QueueLoadResult r = loadInto(back, work);
    ASSERT_TRUE(r.IndexRead);
    const QStringList got = ids(back);
    // Cut before its index: the index before, and behind it the new
    // collections whose files the save had written.
    QStringList listed = got;
    while (!listed.isEmpty() && !idsBefore.contains(listed.last()) &&
           idsAfter.contains(listed.last())) {
      listed.removeLast();
    }
    ASSERT_TRUE(listed == idsBefore || got == idsAfter);
    for (const auto &[id, bytes] : dump(back)) {
      const bool isBefore = before.count(id) && before.at(id) == bytes;
      const bool isAfter = after.count(id) && after.at(id) == bytes;
      EXPECT_TRUE(isBefore || isAfter) << qPrintable(id);
    }
    EXPECT_EQ(back.QueueRemainingBytes, back.RecomputeQueueRemainingBytes());
    QDir(work).removeRecursively();
    if (complete) {
      EXPECT_EQ(got, idsAfter);
      EXPECT_GT(budget, 10);
      break;
    }
    ASSERT_LT(budget, 500);
  }
}

TEST(QueueStore, RandomTruncationNeverLosesTheOtherCollections) {
  QTemporaryDir dir;
  QueueModel model;
  fillQueue(model);
  QueueStore store(model);
  ASSERT_TRUE(store.downloadtreeSave(dir.path(), false));
  const QStringList names = QDir(dir.path()).entryList({QStringLiteral("*.zdk")});
  QRandomGenerator rng(20261215);
  for (int round = 0; round < 40; ++round) {
    const QString name = names[int(rng.bounded(qint64(names.size())))];
    const QString path = dir.filePath(name);
    const QByteArray good = fileBytes(path);
    writeFileOrFail(path, good.left(qsizetype(rng.bounded(qint64(good.size())))));
    QueueModel back;
    const QueueLoadResult r = loadInto(back, dir.path());
    // Every other collection loads; the cut one is refused, or read with the
    // files its file still holds whole.
    const QString cut = name.chopped(4);
    for (int c = 0; c < model.collectionCount(); ++c) {
      const QueueTreeNode *saved = model.collection(c);
      const QueueTreeNode *read = back.FindCollectionById(saved->Id);
      if (saved->Id != cut) {
        ASSERT_NE(read, nullptr) << qPrintable(saved->Name);
        EXPECT_EQ(read->childCount(), saved->childCount());
      } else if (read == nullptr) {
        EXPECT_EQ(r.Rejected, QStringList{cut});
      } else {
        EXPECT_TRUE(r.Rejected.isEmpty());
        ASSERT_GT(read->childCount(), 0);
        ASSERT_LE(read->childCount(), saved->childCount());
        for (int f = 0; f < read->childCount(); ++f) {
          EXPECT_EQ(read->child(f)->Name, saved->child(f)->Name);
        }
      }
    }
    EXPECT_TRUE(back.CheckIndex());
    QFile::remove(path + QStringLiteral(".bad"));
    writeFileOrFail(path, good);
  }
}
