#include "foundation/AllocatorTuning.h"

#include <QFile>

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

// Whether a buffer of Size bytes, allocated on a thread of its own after one
// of the same size was freed there, has pages of its own.
bool secondBufferMapped(size_t Size) {
  bool mapped = false;
  std::thread([&] {
    // volatile: the compiler may drop a malloc whose memory nobody uses.
    void *volatile first = std::malloc(Size);
    std::free(first);
    const size_t before = mallinfo2().hblks;
    void *volatile second = std::malloc(Size);
    mapped = mallinfo2().hblks == before + 1;
    std::free(second);
  }).join();
  return mapped;
}

// The arenas the allocator has made so far, from its own report.
int arenaCount() {
  char *text = nullptr;
  size_t size = 0;
  FILE *report = open_memstream(&text, &size);
  malloc_info(0, report);
  std::fclose(report);
  const QByteArray xml(text, qsizetype(size));
  std::free(text);
  return int(xml.count("<heap nr="));
}

qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) {
    return -1;
  }
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

// Runs Body in a fresh process (re-executed, so no thread of an earlier test
// has fixed the allocator's arena limit yet); passes when it returns true.
template <typename Body> void inFreshProcess(Body body) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(body() ? 0 : 1), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

} // namespace

// A freed article-sized buffer does not move the threshold: the next one is
// mapped again, so its pages go back to the system when it is freed.
TEST(AllocatorTuningDeathTest, LargeBuffersKeepPagesOfTheirOwn) {
  EXPECT_EXIT(
      {
        tuneAllocator();
        const bool large = secondBufferMapped(800 * 1024) && secondBufferMapped(MmapThreshold);
        const bool small = !secondBufferMapped(MmapThreshold / 4);
        std::_Exit(large && small ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// As many threads as the program runs, all allocating at once, share a few
// arenas instead of one each (each arena keeps its own free room resident).
TEST(AllocatorTuningDeathTest, ManyThreadsShareFewArenas) {
  inFreshProcess([] {
    tuneAllocator();
    constexpr int Threads = 24;
    std::barrier allHolding(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
      threads.emplace_back([&allHolding] {
        void *volatile block = std::malloc(512);
        allHolding.arrive_and_wait();
        std::free(block);
      });
    }
    for (std::thread &t : threads) {
      t.join();
    }
    const int arenas = arenaCount();
    return arenas >= 1 && arenas <= AllocatorArenas;
  });
}

// Blocks freed behind one still in use stay resident until the room is given
// back; then their pages go, and the block in use keeps its content.
TEST(AllocatorTuningDeathTest, FreedRoomGoesBackToTheSystem) {
  inFreshProcess([] {
    tuneAllocator();
    constexpr int Blocks = 32 * 1024;
    constexpr size_t BlockSize = 1024;
    std::vector<char *> blocks;
    for (int i = 0; i < Blocks; ++i) {
      blocks.push_back(static_cast<char *>(std::malloc(BlockSize)));
      std::memset(blocks.back(), 'x', BlockSize);
    }
    char *const kept = static_cast<char *>(std::malloc(BlockSize));
    std::memset(kept, 'k', BlockSize);
    for (char *block : blocks) {
      std::free(block);
    }
    const qint64 before = residentBytes();
    releaseFreedMemory();
    const qint64 after = residentBytes();
    const bool keptWhole = kept[0] == 'k' && kept[BlockSize - 1] == 'k';
    std::free(kept);
    return before > 0 && after > 0 && before - after >= qint64(Blocks) * qint64(BlockSize) / 2 &&
           keptWhole;
  });
}
