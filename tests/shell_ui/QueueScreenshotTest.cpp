#include "../engine/QueueTestSupport.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString screenshotDir() {
  const QString dir = QStringLiteral(ZENDRIK_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  return dir;
}

// Marks `done` parts of a file fetched and `running` being fetched, as the
// result processing does while a download runs.
void progress(QueueModel &model, QueueTreeNode *file, int done, int running) {
  for (int p = 0; p < done; ++p) {
    model.SetPartState(file, p, PartDone);
  }
  for (int p = done; p < done + running; ++p) {
    model.SetPartState(file, p, PartFetching);
  }
  file->RunningParts = running;
  file->Remaining = qint64(file->PartCount() - done) * 1000;
  file->Percent = file->PartCount() ? done * 100 / file->PartCount() : 0;
  if (running > 0) {
    model.SetFileState(file, FileRunning);
  }
  QueueTreeNode *c = file->parent();
  c->RunningParts = 0;
  c->Remaining = 0;
  for (int i = 0; i < c->childCount(); ++i) {
    c->RunningParts += c->child(i)->RunningParts;
    c->Remaining += c->child(i)->Remaining;
  }
  model.RecomputeCollection(c);
  model.NodeChanged(file);
  model.NodeChanged(c);
}

} // namespace

// The queue tab while a download runs: rows change on a 500 ms-like tick and
// the view repaints only what changed; the window is saved as a PNG.
TEST(QueueScreenshot, QueueDuringADownload) {
  TOptions options;
  options.DeleteUnraredFiles = true;
  QueueModel queue;
  LogModel log;
  QueueTreeNode *movie = queuetest::addCollection(queue, QStringLiteral("Holiday.Movie.2026"), 5, 20);
  QueueTreeNode *music = queuetest::addCollection(queue, QStringLiteral("Concert.Recording"), 3, 10);
  queuetest::addCollection(queue, QStringLiteral("Paused.Archive"), 2, 8, 1000, CollectionPaused);
  movie->Unpack = true;
  movie->UnrarDir = QStringLiteral("/downloads/unrar/Holiday.Movie.2026/");
  music->child(2)->DownloadedBefore = true;
  music->child(1)->Incomplete = true;
  queue.QueueRemainingBytes = queue.RecomputeQueueRemainingBytes();

  TMainFormParts parts;
  parts.Queue = &queue;
  parts.Log = &log;
  parts.Settings = &options;
  TZendrikMainForm form(parts);
  form.resize(1280, 720);
  form.show();
  form.queueView()->tree()->expandAll();
  log.appendRow(QStringLiteral("[15.12.2026 08:00:00] [Main] Connected"), 1);

  int changedRows = 0;
  QObject::connect(&queue, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &from, const QModelIndex &to) {
                     changedRows += to.row() - from.row() + 1;
                   });
  // Three ticks of progress on the first two files.
  QImage before = form.grab().toImage();
  for (int tick = 1; tick <= 3; ++tick) {
    progress(queue, movie->child(0), tick * 5, 2);
    progress(queue, movie->child(1), tick * 3, 1);
    QCoreApplication::processEvents();
  }
  progress(queue, music->child(0), 10, 0);
  music->child(0)->DecodePending = true;
  music->child(0)->Percent = 37;
  queue.NodeChanged(music->child(0));
  QCoreApplication::processEvents();
  EXPECT_EQ(changedRows, 3 * 4 + 2 + 1); // the changed rows only, never the whole queue

  const QImage after = form.grab().toImage();
  EXPECT_NE(before, after); // the bars moved
  const QString path = screenshotDir() + QStringLiteral("/queue_download_") +
                       QGuiApplication::platformName() + QStringLiteral(".png");
  ASSERT_TRUE(after.save(path));
  EXPECT_GT(QFileInfo(path).size(), 1000);
  EXPECT_EQ(movie->child(0)->Percent, 75);
  EXPECT_EQ(queue.data(queue.indexForNode(music->child(2), QueueModel::ColStatus)).toString(),
            QStringLiteral("Downloaded"));
}
