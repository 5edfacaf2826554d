// CRC-32 of a 1 MiB buffer: both of our forms against zlib's crc32.
#include "foundation/Crc32.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

// The benchmarks here each time one checksum routine over the same pseudo-random bytes, so their
// bytes-per-second figures compare directly. The first call to buffer fills the data and later
// calls return it. Each result goes to DoNotOptimize, since the compiler could otherwise drop work
// whose outcome nobody reads.
const std::vector<unsigned char> &buffer() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> bytes(1 << 20);
    // A fixed seed gives the same bytes in every run, which keeps figures from separate runs
    // comparable.
    std::mt19937 rng(1);
    for (unsigned char &b : bytes) {
      b = static_cast<unsigned char>(rng());
    }
    return bytes;
  }();
  return data;
}

void BM_ZlibCrc32(benchmark::State &state) {
  const auto &data = buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0, data.data(), uInt(data.size())));
  }
  state.SetBytesProcessed(state.iterations() * qint64(data.size()));
}

void BM_UpdateCRC32(benchmark::State &state) {
  const auto &data = buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(UpdateCRC32(0, data.data(), qint64(data.size())));
  }
  state.SetBytesProcessed(state.iterations() * qint64(data.size()));
}

void BM_UpdateCRC32Raw(benchmark::State &state) {
  const auto &data = buffer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(UpdateCRC32Raw(0, data.data(), qint64(data.size())));
  }
  state.SetBytesProcessed(state.iterations() * qint64(data.size()));
}

// The plain byte-wise table walk, for scale.
void BM_TableWalkBytewise(benchmark::State &state) {
  const auto &data = buffer();
  for (auto _ : state) {
    // Starts at 0 and is not inverted at the end, so the value need not equal zlib's; only the
    // speed is compared.
    quint32 crc = 0;
    for (const unsigned char b : data) {
      // Each index needs the crc left by the previous byte, so the steps form one serial chain.
      crc = CRC32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * qint64(data.size()));
}

} // namespace

BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_UpdateCRC32);
BENCHMARK(BM_UpdateCRC32Raw);
BENCHMARK(BM_TableWalkBytewise);
BENCHMARK_MAIN();
