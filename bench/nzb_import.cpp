// Importing a large NZB: 100,000 segments of 700 kB (about 70 GB posted) in
// 100 files. Measures reading, preparing and putting the collection into the
// queue, and reports the process's peak resident memory.
#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/nzb/NzbReader.h"
#include "engine/queue/QueueModel.h"
#include "foundation/Options.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Generates an NZB text, writes it to a temporary file and times its way into a QueueModel:
// reading fills a TNzbDocument, prepare turns that into a TPreparedImport, and commit puts the
// result into the model. One model serves all rounds, so it is emptied outside the timing before
// the next one.
QByteArray makeNzb(int files, int segmentsPerFile) {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  for (int f = 0; f < files; ++f) {
    out += "<file poster=\"poster@example.com\" date=\"1700000000\" subject=\"[" +
           QByteArray::number(f + 1) + "/" + QByteArray::number(files) +
           "] - &quot;big.posting.part" + QByteArray::number(f + 1).rightJustified(3, '0') +
           ".rar&quot; yEnc (1/" + QByteArray::number(segmentsPerFile) +
           ")\">\n<groups><group>alt.binaries.test</group></groups>\n<segments>\n";
    for (int s = 1; s <= segmentsPerFile; ++s) {
      // The file index in the message ID keeps segments with the same number in different files
      // apart, as in part1of1000.f0 and part1of1000.f1.
      out += "<segment bytes=\"716800\" number=\"" + QByteArray::number(s) + "\">part" +
             QByteArray::number(s) + "of" + QByteArray::number(segmentsPerFile) + ".f" +
             QByteArray::number(f) + "$abcdefghijklmnop@news.example.com</segment>\n";
    }
    out += "</segments>\n</file>\n";
  }
  return out + "</nzb>\n";
}

long peakRssKb() {
  rusage usage{};
  // ru_maxrss is a high-water mark in kilobytes on Linux; it never falls when memory is freed.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ImportLargeNzb(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.nzb"));
  {
    // The inner scope closes the file, and so flushes it, before the first round reads it.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(makeNzb(100, 1000));
  }
  // Taken after the text was generated, so its memory is already in this figure; only growth
  // beyond it shows as a difference in the final peak.
  const long rssBefore = peakRssKb();
  TOptions options;
  QueueModel model;
  for (auto _ : state) {
    TNzbDocument doc;
    NzbReader::readFile(path, doc);
    TImportJobValues job;
    job.Name = QStringLiteral("big");
    job.NzbPath = path;
    TPreparedImport prepared = NzbCollectionBuilder::prepare(
        doc, job, TImportSettings::fromOptions(options), model.clock().now());
    // Releases the parsed document before the commit, so that it does not add to the peak while
    // the queue is filled.
    doc = TNzbDocument();
    const TImportOutcome outcome = NzbCollectionBuilder::commit(
        model, prepared, TImportSettings::fromOptions(options), nullptr);
    benchmark::DoNotOptimize(outcome.Collection);
    state.PauseTiming();
    // Index 0 is this round's collection because the model was cleared after the previous one;
    // 1000 must match the segment count given to makeNzb.
    if (model.collection(0)->child(0)->PartCount() != 1000) {
      state.SkipWithError("wrong slot count");
    }
    model.Clear();
    state.ResumeTiming();
  }
  state.counters["segments"] = 100000;
  state.counters["nzb_MB"] = double(QFile(path).size()) / 1e6;
  state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
  state.counters["rss_before_MB"] = double(rssBefore) / 1024.0;
}
BENCHMARK(BM_ImportLargeNzb)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
