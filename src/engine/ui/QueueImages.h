#pragma once

#include <QIcon>

// The queue list's state images, by the index the rows ask for: 2 active
// collection, 3 paused collection, 4 unpack, 5 to 8 file states 1 to 4
// (queued, paused, being fetched, waiting for a retry), 9 waiting for the
// decoder. Drawn once in code, so the list needs no image files.
QIcon QueueImage(int index);
