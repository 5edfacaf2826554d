#pragma once

#include "foundation/JobQueue.h"
#include "foundation/TPar2Job.h"
#include "postprocess/TPar2Command.h"

#include <memory>

// The work waiting for the post-processing thread: files to verify (from the
// download engine, the PAR2 list and the thread itself) and the PAR2 list's
// commands. Held by the program's runtime, which outlives the thread; tests
// hold their own.
struct Par2Queues {
  JobQueue<TPar2Job> Par2Jobs;
  JobQueue<std::shared_ptr<TPar2Command>> Par2Commands;
};
