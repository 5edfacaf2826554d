/*
 * Tracks the highest one-second speed in options.MaxSpeed until enough seconds with traffic have
 * passed.
 */
#include "foundation/MaxSpeedLearner.h"

#include "foundation/Options.h"

#include <limits>

void MaxSpeedLearner::Start(TOptions &options) {
  options.MaxSpeed = 1;
  MaxSpeedLearning = true;
  MaxSpeedLearnSeconds = 0;
}

void MaxSpeedLearner::Tick(qint64 bytes, TOptions &options) {
  if (!MaxSpeedLearning || bytes <= 0) {
    return;
  }
  // Adding half a unit rounds: 1535 bytes give 1, 1536 give 2.
  const qint64 kb = (bytes + 512) / 1024;
  const int speed = int(qMin<qint64>(kb, std::numeric_limits<int>::max()));
  if (speed > options.MaxSpeed) {
    options.MaxSpeed = speed;
  }
  ++MaxSpeedLearnSeconds;
  // The 61st counted second still takes part, then ends the learning.
  if (MaxSpeedLearnSeconds > 60) {
    MaxSpeedLearning = false;
  }
}
