// ReadLn over a 100 MB article file (yEnc-style lines of 128 characters with
// CR LF), through a file stream and through a memory stream.
#include "foundation/BufferedStreamReader.h"
#include "foundation/FileStream.h"
#include "foundation/MyMemoryStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr qint64 FileSize = 100'000'000;

QByteArray articleText() {
  QByteArray text;
  text.reserve(FileSize + 200);
  text += "=ybegin part=1 line=128 size=98000000 name=big.bin\r\n";
  std::mt19937 rng(3);
  QByteArray line(128, 'x');
  while (text.size() < FileSize) {
    for (char &c : line) {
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
    file.flush();
  }
  QByteArray text;
  QTemporaryFile file;
};

ArticleFile &articleFile() {
  static ArticleFile f;
  return f;
}

void readAllLines(benchmark::State &state, TStream &stream, qint64 size) {
  TBufferedStreamReader reader(&stream, false, 61440);
  QByteArray line;
  qint64 lines = 0;
  while (reader.ReadLn(line) >= 0) {
    ++lines;
  }
  benchmark::DoNotOptimize(lines);
  state.counters["lines"] = double(lines);
  (void)size;
}

void BM_ReadLnFile(benchmark::State &state) {
  ArticleFile &f = articleFile();
  for (auto _ : state) {
    TFileStream stream(f.file.fileName(), TFileStream::Mode::OpenRead);
    readAllLines(state, stream, f.text.size());
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}

void BM_ReadLnMemory(benchmark::State &state) {
  ArticleFile &f = articleFile();
  TMyMemoryStream stream;
  stream.Write(f.text.constData(), f.text.size());
  for (auto _ : state) {
    stream.Seek(0, soFromBeginning);
    readAllLines(state, stream, f.text.size());
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}

// GetChar byte by byte, for scale.
void BM_GetCharFile(benchmark::State &state) {
  ArticleFile &f = articleFile();
  for (auto _ : state) {
    TFileStream stream(f.file.fileName(), TFileStream::Mode::OpenRead);
    TBufferedStreamReader reader(&stream, false, 61440);
    qint64 newlines = 0;
    for (int c = reader.GetChar(); c >= 0; c = reader.GetChar()) {
      newlines += c == '\n';
    }
    benchmark::DoNotOptimize(newlines);
  }
  state.SetBytesProcessed(state.iterations() * f.text.size());
}

} // namespace

BENCHMARK(BM_ReadLnFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCharFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
