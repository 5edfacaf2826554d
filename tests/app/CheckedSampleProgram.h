#pragma once

#include "ProgramFixture.h"
#include "ServedPosting.h"
#include "engine/queue/QueueModel.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"

#include <memory>

// The running program after a real download of the sample posting from the
// loopback news server, with its PAR2 check: the collection keeps only its
// paused recovery volumes (100 %), the set is marked finished. The program
// keeps finished collections and sets in its lists (no cleanup).
class CheckedSampleProgram : public ProgramFixture {
protected:
  // Builds, serves, fetches and waits for the check; skips without par2.
  void fetchAndCheck() {
    posting = std::make_unique<SamplePosting>(home.filePath("posting"));
    QString error;
    ASSERT_TRUE(posting->build(&error)) << qPrintable(error);
    if (!posting->hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    servePosting(server, *posting);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    writeServers(server.port(), {4});
    writeSettings("[UIMisc]\r\nCleanupQueue=0\r\nCleanupPar2=0\r\n");
    start();
    runtime->processcmdlineparametars({"zendrik", posting->nzbPath(), "/connect"});
    QueueModel &queue = runtime->engine().queue();
    TPar2RowModel &sets = runtime->par2Rows();
    const auto finished = [&] {
      return queue.collectionCount() == 1 && queue.collection(0)->Percent == 100 &&
             queue.collection(0)->Remaining == 0 && sets.SetRowCount() == 1 &&
             sets.SetRowAt(0)->Finished;
    };
    ASSERT_TRUE(spinUntil(finished, 30000))
        << queue.collectionCount() << " collections, " << sets.SetRowCount() << " sets";
  }

  std::unique_ptr<SamplePosting> posting;
  NewsServerProcess server;
};
