#pragma once

#include <chrono>
#include <functional>

// How long the tests wait for something to happen. The sanitized builds run
// several times slower, so there every deadline of a test is the build's
// ZENDRIK_TEST_TIMEOUT_SCALE times its plain length, as ctest's own limits
// are (ZENDRIK_TEST_WAIT_SCALE in the environment sets another factor). A
// wait that ends as soon as all is well grows; a time in which something
// must not happen, or a pace, keeps its plain length.

// The factor of this build's deadlines: 1 in the normal build.
int testWaitScale();

// A deadline of ms in this build; a negative one (no limit) stays as it is.
int testWaitMs(int ms);
std::chrono::milliseconds testWait(std::chrono::milliseconds wait);

// Runs the calling thread's events until done() holds (true) or the deadline
// of timeoutMs, scaled, has passed (false).
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Runs the calling thread's events for ms as they are (the time in which
// something must not happen, or a pace), or until done() holds (true).
bool spinFor(int ms, const std::function<bool()> &done = {});
