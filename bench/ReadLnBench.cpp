// ReadLn over a 100 MB article (yEnc-style lines of 128 characters with
// CR LF): from a file through the read-ahead buffer, and in memory in place.
#include "foundation/BufferedStreamReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// One generated text serves both benchmarks, held in memory and also written to a temporary file,
// so they read identical lines. The first use of articleFile builds both copies, and they last
// until the program ends. Each iteration makes a new reader, which countLines drains to the end.
constexpr qint64 FileSize = 100'000'000;

QByteArray articleText() {
  QByteArray text;
  // The loop overshoots FileSize by at most 129 bytes and the trailer adds 21, so 200 spare bytes
  // avoid a reallocation.
  text.reserve(FileSize + 200);
  text += "=ybegin part=1 line=128 size=98000000 name=big.bin\r\n";
  std::mt19937 rng(3);
  QByteArray line(128, 'x');
  while (text.size() < FileSize) {
    for (char &c : line) {
      // Gives codes 33 to 122, never CR or LF, so a line ends only where the pair is appended.
      c = char(33 + rng() % 90);
    }
    text += line;
    text += "\r\n";
  }
  text += "=yend size=98000000\r\n";
  return text;
}

struct ArticleFile {
  ArticleFile() : file(QDir::tempPath() + "/zendrik-readln-XXXXXX.txt") {
    text = articleText();
    file.open();
    file.write(text);
    // The benchmark opens the file again by name, so bytes still in this object's buffer would be
    // missing there.
    file.flush();
  }
  QByteArray text;
  QTemporaryFile file;
};

ArticleFile &articleFile() {
  static ArticleFile f;
  return f;
}

void countLines(benchmark::State &state, TBufferedStreamReader &reader) {
  QByteArrayView line;
  qint64 lines = 0;
  while (reader.ReadLn(line) >= 0) {
    ++lines;
  }
  benchmark::DoNotOptimize(lines);
  state.counters["lines"] = double(lines);
}

void BM_ReadLnFile(benchmark::State &state) {
  ArticleFile &f = articleFile();
  for (auto _ : state) {
    QFile file(f.file.fileName());
    // Unbuffered switches off QFile's own buffer, leaving the reader's as the one being measured.
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TBufferedStreamReader reader(file);
    countLines(state, reader);
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}

void BM_ReadLnMemory(benchmark::State &state) {
  ArticleFile &f = articleFile();
  for (auto _ : state) {
    TBufferedStreamReader reader(f.text);
    countLines(state, reader);
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}

} // namespace

BENCHMARK(BM_ReadLnFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
