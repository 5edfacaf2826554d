#pragma once

// A timing seam for the whole-program benchmark (bench/whole_program.py), off
// unless the environment variable ZENDRIK_PHASE_LOG names a file. Then every
// markPhase() appends "<CLOCK_MONOTONIC milliseconds> <event>" to that file
// with one write(2), from any thread; unset, a call costs one load. The
// events: start, article-request, article-received, file-assembled,
// par2-job-begin, par2-job-end, exit.
void markPhase(const char *event);
