// The queue view with a large queue: 2,000 collections of 50 files each
// (100,000 files), all expanded. Measures a full repaint of the list, a sort
// of the collections and a sort of every collection's files by a header
// click, and the repaint after a tick that changed a few rows.
#include "WindowBenchmarkMain.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"

#include <QApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Collections = 2000;
constexpr int FilesPerCollection = 50;

struct BigQueue {
  TOptions &options = Options;
  QueueModel model;
  std::unique_ptr<DownloadQueueView> view;

  BigQueue() {
    model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
    QRandomGenerator rng(7);
    for (int c = 0; c < Collections; ++c) {
      auto coll = QueueModel::NewCollection();
      coll->Name = QStringLiteral("Collection %1 %2").arg(rng.bounded(100000)).arg(c);
      coll->DownloadDir = QStringLiteral("/downloads/") + coll->Name + QLatin1Char('/');
      QueueTreeNode *node = model.InsertCollection(std::move(coll));
      for (int f = 0; f < FilesPerCollection; ++f) {
        auto file = QueueModel::NewFile();
        file->Name = QStringLiteral("\"file %1.part%2.rar\" yEnc (1/40)")
                         .arg(rng.bounded(1000000))
                         .arg(f, 3, 10, QLatin1Char('0'));
        file->ResizeParts(40);
        for (int p = 0; p < 40; ++p) {
          file->PartStates[p] = PartWaiting;
          file->PartSizes[p] = 500000;
        }
        file->Size = 40 * 500000;
        file->Remaining = file->Size - rng.bounded(1000) * 1000;
        file->SizeText = QString::number(file->Size / 1024) + QStringLiteral(" KB");
        file->PartsText = QStringLiteral("40/40");
        file->Percent = rng.bounded(100);
        file->RunningParts = rng.bounded(3);
        file->PostDate = 45000 + rng.bounded(1000);
        file->Groups = QStringLiteral("alt.binaries.test");
        file->Poster = QStringLiteral("poster%1@example.invalid").arg(rng.bounded(50));
        file->ItemKey = quint32(c * FilesPerCollection + f + 1);
        QueueTreeNode *added = model.AppendFile(node, std::move(file));
        node->Remaining += added->Remaining;
        node->Size += added->Size;
      }
      model.RecomputeCollection(node);
      model.UpdateCollectionSummary(node);
    }
    FillSkinColors(SkinColors, QStringLiteral("LightBusiness"), Qt::white, Qt::black, Qt::gray);
    view = std::make_unique<DownloadQueueView>(model, options);
    view->resize(1400, 900);
    view->show();
    view->tree()->expandAll();
    QApplication::processEvents();
  }
};

// Made on first use, gone before the application object (its view needs one).
std::unique_ptr<BigQueue> &queueHolder() {
  static std::unique_ptr<BigQueue> q;
  return q;
}

BigQueue &queue() {
  if (!queueHolder()) {
    queueHolder() = std::make_unique<BigQueue>();
  }
  return *queueHolder();
}

void BM_FullRepaint(benchmark::State &state) {
  BigQueue &q = queue();
  DownTree *tree = q.view->tree();
  for (auto _ : state) {
    tree->viewport()->repaint();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaintScrolledToMiddle(benchmark::State &state) {
  BigQueue &q = queue();
  DownTree *tree = q.view->tree();
  tree->scrollTo(q.model.indexForNode(q.model.collection(Collections / 2)->child(10)));
  for (auto _ : state) {
    tree->viewport()->repaint();
  }
  tree->scrollToTop();
}
BENCHMARK(BM_FullRepaintScrolledToMiddle)->Unit(benchmark::kMillisecond);

// A header click without a selection (AllowRootnodesSort): the 2,000
// collections by name, alternately ascending and descending; the view's
// layout follows, then it repaints.
void BM_SortCollectionsByName(benchmark::State &state) {
  BigQueue &q = queue();
  Qt::SortOrder order = Qt::AscendingOrder;
  for (auto _ : state) {
    q.model.SortCollections(QueueModel::ColSubject, order);
    order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    q.view->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_SortCollectionsByName)->Unit(benchmark::kMillisecond);

// A header click with every collection selected: the files of each, 100,000
// in all, by size and then by poster.
void BM_SortAllFiles(benchmark::State &state) {
  BigQueue &q = queue();
  QList<QueueTreeNode *> all;
  for (int c = 0; c < q.model.collectionCount(); ++c) {
    all.append(q.model.collection(c));
  }
  int column = QueueModel::ColSize;
  for (auto _ : state) {
    q.model.downtreeHeaderClick(column, all);
    column = column == QueueModel::ColSize ? QueueModel::ColPoster : QueueModel::ColSize;
    q.view->tree()->viewport()->repaint();
  }
}
BENCHMARK(BM_SortAllFiles)->Unit(benchmark::kMillisecond);

// One 500 ms tick's worth of progress: 200 rows change and tell the model;
// the view repaints only what it shows.
void BM_TickOfChangedRows(benchmark::State &state) {
  BigQueue &q = queue();
  QRandomGenerator rng(11);
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      QueueTreeNode *c = q.model.collection(rng.bounded(Collections));
      QueueTreeNode *f = c->child(rng.bounded(FilesPerCollection));
      f->Percent = (f->Percent + 1) % 100;
      q.model.NodeChanged(f);
    }
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TickOfChangedRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWindowBenchmarks(argc, argv, [] { queueHolder().reset(); });
}
