// Importing many small NZBs while the queue view is shown (offscreen): 500
// NZBs of 8 files of 10 segments, queued at once as a drop or a command line
// queues them, through the import thread until the last is in the queue. The
// import thread joins the NZBs read within a short time in one update of the
// queue; one update (and repaint) per NZB made this grow with the queue.
#include "WindowBenchmarkMain.h"
#include "engine/nzb/NzbImportJob.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Nzbs = 500;

QByteArray smallNzb(int number) {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  for (int f = 1; f <= 8; ++f) {
    const QByteArray name =
        "posting" + QByteArray::number(number) + ".part" + QByteArray::number(f) + ".rar";
    out += "<file poster=\"poster@example.com\" date=\"1700000000\" subject=\"&quot;" + name +
           "&quot; yEnc (1/10)\">\n<groups><group>alt.binaries.test</group></groups>\n"
           "<segments>\n";
    for (int s = 1; s <= 10; ++s) {
      out += "<segment bytes=\"716800\" number=\"" + QByteArray::number(s) + "\">" + name + "." +
             QByteArray::number(s) + "$abcdefghijklmnop@news.example.com</segment>\n";
    }
    out += "</segments>\n</file>\n";
  }
  return out + "</nzb>\n";
}

void BM_ImportManySmallNzbs(benchmark::State &state) {
  QTemporaryDir dir;
  QStringList paths;
  for (int n = 0; n < Nzbs; ++n) {
    paths << dir.filePath(QStringLiteral("posting%1.nzb").arg(n));
    QFile file(paths.last());
    file.open(QIODevice::WriteOnly);
    file.write(smallNzb(n));
  }
  FillSkinColors(SkinColors, QStringLiteral("LightBusiness"), Qt::white, Qt::black, Qt::gray);
  for (auto _ : state) {
    QueueModel model;
    model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
    DownloadQueueView view(model, Options);
    view.resize(1400, 900);
    view.show();
    QApplication::processEvents();
    JobQueue<TNZBImportJob> jobs;
    TImportnzbThread thread(model, nullptr, jobs, [] {
      TImportSettings settings = TImportSettings::fromOptions(Options);
      settings.RenameNZBAfterImport = false; // the same files for every run
      return settings;
    });
    int finished = 0;
    QObject::connect(&thread, &TImportnzbThread::jobFinished, &model, [&finished] { ++finished; });
    thread.start();
    std::vector<TNZBImportJob> all;
    for (const QString &path : paths) {
      TNZBImportJob job;
      job.Name = QFileInfo(path).completeBaseName();
      job.NzbPath = path;
      all.push_back(job);
    }
    jobs.pushAll(std::move(all));
    QElapsedTimer limit;
    limit.start();
    while (finished < Nzbs && limit.elapsed() < 600'000) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (model.collectionCount() != Nzbs) {
      state.SkipWithError("not every NZB was imported");
    }
    state.PauseTiming();
    thread.Terminate();
    thread.wait();
    state.ResumeTiming();
  }
  state.counters["nzbs"] = Nzbs;
}
BENCHMARK(BM_ImportManySmallNzbs)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
  return RunWindowBenchmarks(argc, argv);
}
