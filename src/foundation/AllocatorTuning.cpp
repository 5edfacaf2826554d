/*
 * Hands the header's limits to glibc and trims arenas on request.
 */
#include "foundation/AllocatorTuning.h"

#include <malloc.h>

void tuneAllocator() {
  mallopt(M_MMAP_THRESHOLD, MmapThreshold);
  mallopt(M_ARENA_MAX, AllocatorArenas);
}

void releaseFreedMemory() {
  malloc_trim(0);
}
