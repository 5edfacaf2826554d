#pragma once

// A timing seam for the whole-program benchmark (bench/whole_program.py), off
// unless the environment variable ZENDRIK_PHASE_LOG names a file. Then every
// markPhase() appends "<CLOCK_MONOTONIC milliseconds> <event>" to that file
// with one write(2), from any thread; unset, a call costs one load. The
// events: start, article-request, article-received, file-assembled,
// par2-job-begin, par2-job-end, exit; part-file-written and part-file-read
// (an article body through its part file, by a download worker or the
// article cache, and back by a decoder); and the post-processing steps, where
// the kill tests end the program: postprocess-unpaused (further volumes
// resumed), postprocess-repair-begin, postprocess-extract-begin,
// postprocess-state-save (the state file about to be written), unrar-placing
// (the extracted entries about to be moved into place); and queue-saved (the
// queue's files written).
void markPhase(const char *event);
