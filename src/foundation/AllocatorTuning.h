#pragma once

// Tunes the C library's allocator for this program, once at the start
// before any thread:
// - buffers of MmapThreshold bytes and more (article bodies, receive and
//   decode buffers) get pages of their own, which go back to the system when
//   freed. Left to itself, glibc raises its threshold to the size of the
//   first such buffer freed; from then on they come from the threads'
//   arenas, where the room of freed ones stays resident.
// - the threads share at most AllocatorArenas arenas. Left to itself, glibc
//   gives each of the thirty-odd threads one (up to eight per core), and each
//   keeps its own free room resident (300 small collections at once: 1.5 MiB
//   more at the peak). Large buffers do not come from the arenas, and small
//   blocks mostly from each thread's own cache, so the threads seldom wait
//   for one another there.
void tuneAllocator();

// Gives the free room inside the arenas back to the system (whole pages of
// freed blocks; the blocks in use stay where they are). For the moments when
// much was just freed, such as a finished collection leaving the queue.
void releaseFreedMemory();

inline constexpr int MmapThreshold = 256 * 1024;
inline constexpr int AllocatorArenas = 2;
