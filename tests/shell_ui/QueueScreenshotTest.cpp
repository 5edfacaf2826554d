// Pictures of the main window at work, saved as PNG files under
// <build>/screenshots: the queue while a download from the loopback news
// server runs through the real engine, and the PAR2 tab after the real par2
// program repaired a damaged set. Each picture is checked not to be blank.
#include "../engine/DownloadRig.h"
#include "../postprocess/Par2Fixture.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "postprocess/ui/Par2Tab.h"
#include "postprocess/ui/Par2TreeModel.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/Screenshots.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using screenshots::screenshotPath;

// A picture with content: many colours, and most rows not all one colour.
void expectNotBlank(const QImage &image) {
  ASSERT_FALSE(image.isNull());
  QSet<QRgb> colours;
  int busyRows = 0;
  for (int y = 0; y < image.height(); y += 2) {
    const QRgb first = image.pixel(0, y);
    bool busy = false;
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y);
      colours.insert(c);
      busy = busy || c != first;
    }
    busyRows += busy ? 1 : 0;
  }
  EXPECT_GT(colours.size(), 40);
  EXPECT_GT(busyRows, image.height() / 2 / 3);
}

// The fraction of the queue's tree showing this colour (a bar's gradient
// passes through it).
bool showsColour(const QImage &image, const QColor &colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - colour.red()) < 8 && qAbs(c.green() - colour.green()) < 8 &&
          qAbs(c.blue() - colour.blue()) < 8) {
        return true;
      }
    }
  }
  return false;
}

} // namespace

// The queue tab while the engine downloads from the loopback news server at
// a throttled rate: the picture is taken with parts done and parts still
// coming, and every change the view was told of covered one row only.
TEST(Screenshots, QueueDuringALiveDownload) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<testsupport::GeneratedPosting> postings = {
      {31, 1'500'000, 150'000, "Holiday.Movie.2026.part01.rar"},
      {32, 1'200'000, 150'000, "Holiday.Movie.2026.part02.rar"},
      {33, 400'000, 100'000, "Holiday.Movie.2026.nfo"}};
  NewsServerProcess server;
  for (const auto &p : postings) {
    server.addPosting(p);
  }
  server.addFault(QStringLiteral("slow rate=300000"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  DownloadRig rig(dir.filePath("temp"));
  const QString nzb = dir.filePath("Holiday.Movie.2026.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, postings));
  ASSERT_TRUE(rig.importNzb(nzb, QStringLiteral("Holiday.Movie.2026"), dir.filePath("done")));
  rig.model.QueueRemainingBytes = rig.model.RecomputeQueueRemainingBytes();
  const qint64 total = rig.model.QueueRemainingBytes;
  ASSERT_GT(total, 0);

  LogModel log;
  TMainFormParts parts;
  parts.Queue = &rig.model;
  parts.Log = &log;
  parts.Settings = &rig.options;
  parts.Connections = &rig.control;
  TZendrikMainForm form(parts);
  form.resize(1280, 720);
  form.show();
  form.queueView()->tree()->expandAll();
  int wideChanges = 0;
  QObject::connect(&rig.model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &from, const QModelIndex &to) {
                     wideChanges += from.row() != to.row() ? 1 : 0;
                   });

  rig.addServer(server.port(), 2);
  rig.connect();
  // Mid-download: some bytes in, most still to come, a file being fetched.
  const auto running = [&] {
    const QueueTreeNode *c = rig.model.collection(0);
    bool fetching = false;
    for (int i = 0; i < c->childCount(); ++i) {
      fetching = fetching || c->child(i)->RunningParts > 0;
    }
    return fetching && rig.model.QueueRemainingBytes < total * 9 / 10 &&
           rig.model.QueueRemainingBytes > total / 3;
  };
  ASSERT_TRUE(spinUntil(running, 20000)) << rig.model.QueueRemainingBytes << " of " << total;
  form.queueView()->tree()->viewport()->repaint();
  const QImage picture = form.grab().toImage();
  const QString path = screenshotPath(QStringLiteral("queue_live_download"));
  ASSERT_TRUE(picture.save(path));
  expectNotBlank(picture);
  // The running bar of some row is on the picture.
  EXPECT_TRUE(showsColour(picture, SkinColors.BarRunning.GradientStart) ||
              showsColour(picture, SkinColors.BarRunning.GradientEnd));

  ASSERT_TRUE(rig.waitForDecoderJobs(3, 25000)) << rig.DecoderJobs.count();
  EXPECT_EQ(wideChanges, 0); // the tick touched the rows that changed, one by one
  EXPECT_TRUE(rig.disconnect());
}

// The PAR2 tab after the par2 program repaired a set damaged after
// "par2 create", run through the post-processing thread with its real steps.
TEST(Screenshots, Par2TabAfterARealRepair) {
  if (!par2fixture::par2Available()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  Par2Queues queues;
  QTemporaryDir dir;
  const QString folder = dir.filePath("dl") + "/";
  const QString made = dir.filePath("made") + "/";
  QDir().mkpath(folder);
  QDir().mkpath(made);
  QDir().mkpath(dir.filePath("data/misc"));
  const QByteArray a = par2fixture::randomBytes(300000, 41);
  const QByteArray b = par2fixture::randomBytes(120001, 42);
  ASSERT_TRUE(writeFileBytes(made + "Holiday.part1.rar", a));
  ASSERT_TRUE(writeFileBytes(made + "Holiday.part2.rar", b));
  ASSERT_TRUE(par2fixture::par2Create(made, "Holiday.par2",
                                      {"Holiday.part1.rar", "Holiday.part2.rar"}, 16384, 8, 2));

  TOptions options;
  TPar2RowModel rows;
  TPostProcessSteps steps{TPostProcessSteps::Services{}};
  TPar2thread::Context ctx;
  ctx.Rows = &rows;
  ctx.DataDir = dir.filePath("data") + "/";
  ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
  ctx.Steps = &steps;
  TPar2thread thread(ctx, queues);
  thread.ReadSettings();

  LogModel log;
  QueueModel queue;
  TMainFormParts parts;
  parts.Queue = &queue;
  parts.Log = &log;
  parts.Settings = &options;
  parts.Par2Rows = &rows;
  TZendrikMainForm form(parts);
  form.par2Tab()->setPar2Thread(&thread);
  form.par2Tab()->setPar2Queues(&queues);
  form.resize(1100, 500);
  form.mainpagecontrol()->setCurrentWidget(form.tabSheet("par2_tabsheet"));
  form.show();

  // The files arrive as the decoder hands them over; the second is damaged.
  QStringList names = {"Holiday.par2", "Holiday.part1.rar", "Holiday.part2.rar"};
  names += QDir(made).entryList({"Holiday.vol*.par2"}, QDir::Files);
  for (int i = 0; i < names.size(); ++i) {
    QByteArray bytes = fileBytes(made + names[i]);
    if (names[i] == "Holiday.part2.rar") {
      for (int k = 30000; k < 30200; ++k) {
        bytes[k] = char(bytes[k] ^ 0x5A);
      }
    }
    ASSERT_TRUE(writeFileBytes(folder + names[i], bytes));
    TPar2Job job;
    job.FilePath = folder + names[i];
    job.FileMD5 = Par2DigestFrom(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    job.CollectionId = "coll-1";
    job.LastOfCollection = i + 1 == names.size();
    job.CollectionName = "Holiday";
    job.UnrarDir = dir.filePath("out") + "/";
    job.NoPar2Index = true;
    queues.Par2Jobs.push(job);
    while (thread.RunPass()) {
    }
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(rows.SetRowCount(), 1);
  EXPECT_EQ(rows.SetRowAt(0)->Progress, TPar2Row::ProgressRepairSuccessful);
  EXPECT_EQ(rows.SetRowAt(0)->Status, 2);
  EXPECT_EQ(fileBytes(folder + "Holiday.part2.rar"), b);

  form.par2Tab()->PAR2_expandallmenuitemClick();
  form.par2Tab()->par2tree()->viewport()->repaint();
  const QImage picture = form.grab().toImage();
  const QString path = screenshotPath(QStringLiteral("par2_after_repair"));
  ASSERT_TRUE(picture.save(path));
  expectNotBlank(picture);
  EXPECT_EQ(form.par2Tab()->viewModel()->data(form.par2Tab()->viewModel()->index(0, 5)).toString(),
            QStringLiteral("Repair successful"));
}
