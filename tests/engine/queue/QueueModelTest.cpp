/*
 * Checks the tree that QueueModel keeps and the lookups that have to follow it. Collections are
 * added with their files, and the tests read the same nodes back through ids, item keys, model
 * indexes and row numbers, with CheckIndex called after changes. Row changes take a path of their
 * own: NodeChanged only marks a row, and dataChanged follows later from a timer or at once from
 * FlushNodeChanges. The last test takes the three lookup lists alone, without a model.
 */
#include "engine/queue/QueueModel.h"

#include "QueueTestSupport.h"
#include "engine/queue/QueueTime.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace queuetest;

TEST(QueueModel, AddedFilesCountTowardsRemainingBytesAndMaps) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 3, 4, 100);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 5, 10, CollectionPaused);
  // The paused collection adds nothing: 3 files of 4 parts of 100 bytes give 1200, and the 100
  // bytes of b are left out.
  EXPECT_EQ(model.QueueRemainingBytes, 3 * 4 * 100);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
  EXPECT_EQ(model.collectionCount(), 2);
  EXPECT_EQ(a->childCount(), 3);
  EXPECT_EQ(b->child(1)->row(), 1);
  // The index counts item keys, and the 3 + 2 files here have a key each, so an entry holds a
  // single node.
  EXPECT_EQ(model.QueueIndex.Count(), 5);
  const auto *entry = model.QueueIndex.Find(a->child(2)->ItemKey);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Nodes, TNodeArray{a->child(2)});
  EXPECT_EQ(model.FindFileById(a->child(1)->Id), a->child(1));
  EXPECT_EQ(model.FindCollectionById(b->Id), b);
  // The id exists but belongs to a file, so the collection lookup does not return it.
  EXPECT_EQ(model.FindCollectionById(a->child(0)->Id), nullptr);
  EXPECT_TRUE(model.CheckIndex());

  // Removing a collection takes its 3 files out of the index and its bytes out of the total, and
  // the next collection moves up to row 0.
  model.RemoveNode(a);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  EXPECT_EQ(model.QueueIndex.Count(), 2);
  EXPECT_EQ(model.collectionCount(), 1);
  EXPECT_EQ(b->row(), 0);
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueModel, NodeIdsAreLowerHexAndNeverCollide) {
  QueueModel model;
  // Same name, same index, same second: the ids still differ.
  QueueTreeNode *c = addCollection(model, QStringLiteral("same"), 0, 0);
  QueueTreeNode *f1 = model.AppendFile(c, makeFile(QStringLiteral("x"), 1));
  auto twin = makeFile(QStringLiteral("x"), 1);
  twin->Id = f1->Id; // a taken id is replaced
  QueueTreeNode *f2 = model.AppendFile(c, std::move(twin));
  QSet<QString> ids;
  for (int i = 0; i < 50; ++i) {
    ids.insert(model.NewNodeId(0, QStringLiteral("x")));
  }
  EXPECT_EQ(ids.size(), 1); // without insertion the same id comes back
  EXPECT_TRUE(QueueModel::IsValidNodeId(f1->Id));
  EXPECT_TRUE(QueueModel::IsValidNodeId(f2->Id));
  EXPECT_NE(f1->Id, f2->Id);
  // Ids name the part folders under the temp folder, so upper-case letters and path characters
  // must be refused.
  EXPECT_FALSE(QueueModel::IsValidNodeId(QStringLiteral("0123456789ABCDEF0123456789abcdef")));
  EXPECT_FALSE(QueueModel::IsValidNodeId(QStringLiteral("../../etc/passwd")));

  // The id of a file is the MD5 of index, local Unix time and name.
  const qint64 t = LocalUnixTime(model.clock());
  const QString expected = QString::fromLatin1(
      QCryptographicHash::hash(
          (QString::number(7) + QString::number(t) + QStringLiteral("nm")).toUtf8(),
          QCryptographicHash::Md5)
          .toHex());
  const QString made = model.NewNodeId(7, QStringLiteral("nm"));
  if (LocalUnixTime(model.clock()) == t) {
    EXPECT_EQ(made, expected);
  }
}

TEST(QueueModel, ItemModelShowsTheTwoLevelTree) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("alpha"), 2, 3);
  addCollection(model, QStringLiteral("beta"), 1, 1);
  const QModelIndex ai = model.index(0, 0);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.rowCount(ai), 2);
  EXPECT_EQ(model.columnCount(), QueueModel::ColumnCount);
  EXPECT_EQ(model.data(ai).toString(), QStringLiteral("alpha"));
  const QModelIndex fi = model.index(1, QueueModel::ColParts, ai);
  EXPECT_EQ(model.data(fi).toString(), QStringLiteral("3/3"));
  // The parent is reported in column 0 whatever column the child index has, and indexForNode gives
  // column 0 too.
  EXPECT_EQ(model.parent(fi), ai);
  EXPECT_EQ(QueueModel::nodeForIndex(fi), a->child(1));
  EXPECT_EQ(model.indexForNode(a->child(1)), model.index(1, 0, ai));
  EXPECT_EQ(model.data(model.index(0, QueueModel::ColStatus, ai)).toString(), QStringLiteral("OK"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Subject"));
  // This leaves beta on row 0 and alpha on row 1; the split puts alpha's first file in a new
  // collection on row 2. The join moves that file into beta, and the delete then removes beta's
  // own file. Each step counts on the rows left by the one before.
  model.MoveDown({a});
  model.SplitFiles({a->child(0)});
  model.JoinCollections({model.collection(0), model.collection(2)});
  model.DeleteNodes({model.collection(0)->child(0)});
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueModel, RowChangesReachTheViewOncePerRefresh) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 2, 3);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 3);
  QList<QModelIndex> told;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &from, const QModelIndex &to) {
                     // Each signal covers one row over its full width, so the row's first index is
                     // enough to identify it.
                     EXPECT_EQ(from.row(), to.row());
                     EXPECT_EQ(from.parent(), to.parent());
                     EXPECT_EQ(from.column(), 0);
                     EXPECT_EQ(to.column(), QueueModel::ColumnCount - 1);
                     told.append(from);
                   });
  // A burst of changes, as the results of a download bring them.
  for (int i = 0; i < 100; ++i) {
    model.NodeChanged(a->child(1));
    model.NodeChanged(a);
  }
  model.NodeChanged(b->child(0));
  model.NodeChanged(b);
  // The marks for b and its file must go with the nodes, or the timer would later look up rows of
  // freed ones.
  model.RemoveNode(b); // marked, then freed: not told
  EXPECT_TRUE(told.isEmpty());
  QElapsedTimer waited;
  waited.start();
  // The timer fires only while events are processed, so the test runs the loop itself, with an
  // upper limit in case no signal comes.
  while (told.isEmpty() && waited.elapsed() < testWaitMs(5000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // 200 changes to two rows give two signals, one for each row.
  ASSERT_EQ(told.size(), 2);
  EXPECT_TRUE(told.contains(model.indexForNode(a)));
  EXPECT_TRUE(told.contains(model.indexForNode(a->child(1))));

  // Told at once when asked; nothing is left for the timer then.
  told.clear();
  model.NodeChanged(a->child(0));
  model.FlushNodeChanges();
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told.first(), model.indexForNode(a->child(0)));
  // The first flush cleared the marks, so a second one sends nothing.
  model.FlushNodeChanges();
  EXPECT_EQ(told.size(), 1);

  // A reset shows every row anew: what was marked before it is dropped.
  model.NodeChanged(a);
  // The mark set just before is gone after the reset, and the count stays at 1.
  model.BeginUpdate();
  model.EndUpdate();
  model.FlushNodeChanges();
  EXPECT_EQ(told.size(), 1);
}

TEST(QueueLookupMaps, QueueListKeepsArraysInOrder) {
  TQueuelist list;
  // The lists store and compare these pointers without reading through them, so made-up addresses
  // will do as nodes.
  auto *n1 = reinterpret_cast<QueueTreeNode *>(0x10);
  auto *n2 = reinterpret_cast<QueueTreeNode *>(0x20);
  auto *n3 = reinterpret_cast<QueueTreeNode *>(0x30);
  EXPECT_TRUE(list.Add(5, n1));
  EXPECT_TRUE(list.Add(5, n2));
  EXPECT_TRUE(list.Add(5, n3));
  // Count gives the number of keys, not of nodes: three nodes under key 5 count as 1.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Remove(5, n2));
  EXPECT_EQ(list.Find(5)->Nodes, (TNodeArray{n1, n3}));
  // A node that is not under the key: unchanged, still true.
  EXPECT_TRUE(list.Remove(5, n2));
  EXPECT_EQ(list.Find(5)->Nodes, (TNodeArray{n1, n3}));
  // The result tells whether the key exists, not whether the node was found under it.
  EXPECT_FALSE(list.Remove(6, n1));
  // When the last node goes, the key goes with it; no empty array is left behind.
  list.Remove(5, n1);
  list.Remove(5, n3);
  EXPECT_EQ(list.Find(5), nullptr);
  EXPECT_EQ(list.Count(), 0);

  TDecodelist decode;
  EXPECT_TRUE(decode.Add(QStringLiteral("ABCdef"), n1));
  // Names are compared without regard to case, and a second add under a taken name fails and keeps
  // the first node.
  EXPECT_FALSE(decode.Add(QStringLiteral("abcDEF"), n2));
  EXPECT_EQ(decode.Find(QStringLiteral("abcdef")), n1);
  EXPECT_TRUE(decode.Remove(QStringLiteral("ABCDEF")));
  EXPECT_FALSE(decode.Remove(QStringLiteral("abcdef")));

  TExtrnlist xpat;
  auto *row = reinterpret_cast<TXPATResultData *>(0x40);
  // The highest 32-bit value is an ordinary key, not a marker for an empty place.
  EXPECT_TRUE(xpat.Add(4294967295u, row));
  EXPECT_FALSE(xpat.Add(4294967295u, nullptr));
  EXPECT_EQ(xpat.Find(4294967295u), row);
  EXPECT_TRUE(xpat.Remove(4294967295u));
  EXPECT_EQ(xpat.Find(4294967295u), nullptr);
}
