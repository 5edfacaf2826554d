#pragma once

// Tunes the C library's allocator for this program, once at the start
// before any thread: buffers of MmapThreshold bytes and more (article
// bodies, receive and decode buffers) get pages of their own, which go back
// to the system when freed. Left to itself, glibc raises its threshold to
// the size of the first such buffer freed; from then on they come from the
// threads' arenas, where the room of freed ones stays resident.
void tuneAllocator();

inline constexpr int MmapThreshold = 256 * 1024;
