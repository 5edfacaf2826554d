#pragma once

#include "foundation/JobQueue.h"
#include "foundation/TPar2Job.h"
#include "postprocess/TPar2Command.h"

#include <atomic>
#include <memory>
#include <vector>

// The work waiting for the post-processing thread: files to verify (from the
// download engine, the PAR2 list and the thread itself) and the PAR2 list's
// commands. Held by the program's runtime, which outlives the thread; tests
// hold their own.
struct Par2Queues {
  JobQueue<TPar2Job> Par2Jobs;
  JobQueue<std::shared_ptr<TPar2Command>> Par2Commands;

  // Queues one click's commands and wakes the thread, which waits on
  // Par2Jobs.
  void pushCommands(std::vector<std::shared_ptr<TPar2Command>> commands) {
    Par2Commands.pushAll(std::move(commands));
    CommandsQueued = true;
    Par2Jobs.wake();
  }
  // Set with each batch of commands; the waiting thread takes it back.
  std::atomic<bool> CommandsQueued{false};
};
