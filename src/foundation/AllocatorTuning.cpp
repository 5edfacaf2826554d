#include "foundation/AllocatorTuning.h"

#include <malloc.h>

void tuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, MmapThreshold);
}
