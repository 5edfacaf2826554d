#pragma once

#include <QString>

// One entry of the play queue: the first volume of a RAR set that the play
// thread extracts while the rest of its collection downloads.
struct PlayQueueEntry {
  QString FirstVolume; // full path
};
