#include "foundation/AllocatorTuning.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <thread>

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
