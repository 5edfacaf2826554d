// The program's own command line and those handed over, and the end of a
// run that quits when done.
#include "engine/DecoderMainHost.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "shell/MainTimer.h"
#include "shell/ProviderServices.h"
#include "shell/ZendrikRuntime.h"

#include <QFileInfo>

#include <utility>

// Carries out command lines and ends a run that was told to quit when done. Lines that come before
// StartupDone are kept, later ones go straight to processcmdlineparametars, which works the
// buttons, queues imports or sets QuitWhenDone. After that, checkQuitWhenDone asks workFinished at
// each step that may have ended the work, and quitWhenDone stores the exit report and asks for the
// window to close. sayWhyQuitWaits reports when such a run is held up by disk space. Once
// ShuttingDown is set, new lines are dropped and the quit check does nothing.
void ZendrikRuntime::queueCommandLine(const QStringList &arguments) {
  if (ShuttingDown) {
    return;
  }
  if (!StartupDone) {
    // The first argument is dropped so that several kept lines join into one flat list: (app,
    // a.nzb) and (app, b.nzb) leave a.nzb, b.nzb.
    PendingCommandLines += arguments.mid(1);
    return;
  }
  processcmdlineparametars(arguments);
}

void ZendrikRuntime::queueNzb(const TCommandLineItem &item) {
  const QFileInfo file(item.path);
  // A folder fails this test as well as a missing path. Only this item is skipped; the rest of the
  // command line goes on.
  if (!file.isFile()) {
    transmitmsg(false, QStringLiteral("File not found: ") + item.path, 2);
    return;
  }
  // The naming can ask for a name in a dialog: a quit check from its event
  // loop must not find the run over before the job is queued.
  ++m_namingImports;
  m_engine->importEntry()->QueueOneNzb(file.absoluteFilePath(), item.jobOptions, QString());
  // A count and not a flag: a second command line served by the dialog's event loop takes it 0, 1,
  // 2 and back to 1, so the outer naming still holds the run open.
  --m_namingImports;
}

void ZendrikRuntime::queueImportJob(const TNZBImportJob &job) {
  m_engine->ImportJobs.push(job);
}

void ZendrikRuntime::processcmdlineparametars(const QStringList &arguments) {
  if (ShuttingDown) {
    return;
  }
  // Items act in the order given, so with Pause and then Unpause on one line the last one wins.
  for (const TCommandLineItem &item : parseCommandLine(arguments)) {
    switch (item.kind) {
    case TCommandLineItem::Connect:
      if (!connected()) {
        setConnected(true);
      }
      break;
    case TCommandLineItem::Disconnect:
      if (connected()) {
        setConnected(false);
      }
      break;
    case TCommandLineItem::Pause:
      pauseByHand(true);
      break;
    case TCommandLineItem::Unpause:
      pauseByHand(false);
      break;
    case TCommandLineItem::Nzb:
      queueNzb(item);
      break;
    case TCommandLineItem::Zip:
      m_engine->importEntry()->ImportFiles({item.path}, false, false); // its NZB files, unpacked
      break;
    case TCommandLineItem::QuitWhenDone:
      // Only noted here, with no check at once, so NZB items further along the same line are still
      // queued before the run can be judged finished.
      QuitWhenDone = true;
      break;
    case TCommandLineItem::Minimize:
    case TCommandLineItem::Tray:
      emit minimizeRequested(item.kind == TCommandLineItem::Tray);
      break;
    }
  }
  emit statusUpdated();
}

namespace {
// A file whose assembly failed for want of room is decoded again once there
// is room: the run is not over while one waits.
bool fileWaitsForSpace(const QueueModel &queue) {
  // Stops at the first waiting file; an empty queue gives false.
  for (int i = 0; i < queue.collectionCount(); ++i) {
    const QueueTreeNode *collection = queue.collection(i);
    for (int f = 0; f < collection->childCount(); ++f) {
      if (collection->child(f)->DecodeWaitsForSpace) {
        return true;
      }
    }
  }
  return false;
}
} // namespace

bool ZendrikRuntime::workFinished() const {
  // The queue first, then the thread: see TImportnzbThread::isBusy.
  const bool importing = !m_engine->ImportJobs.isEmpty() ||
                         (m_engine->importThread() && m_engine->importThread()->isBusy());
  const bool results = !m_engine->Downloads.FinishList.isEmpty();
  const bool heldForSpace = m_engine->decoderHost() && m_engine->decoderHost()->DecoderHeldForSpace;
  const bool refunding = m_provider && m_provider->refund().Busy();
  // One open item is enough to keep the run going: with an empty queue and idle threads, a refund
  // still under way makes this false.
  return !importing && m_namingImports == 0 && !results && !m_engine->queue().HasPartsLeft() &&
         decoderIdle() && postProcessingIdle() && !heldForSpace &&
         !fileWaitsForSpace(m_engine->queue()) && !refunding;
}

void ZendrikRuntime::checkQuitWhenDone() {
  // Before StartupDone the command lines are still being kept, so an empty queue would wrongly
  // look like finished work.
  if (QuitWhenDone && StartupDone && !ShuttingDown && workFinished()) {
    quitWhenDone();
  }
}

QString ZendrikRuntime::spaceWait() const {
  // Tested before the decoder's own wait because this one also needs Pause released by the user;
  // when both hold, that is the one to tell.
  if (m_timer && m_timer->FreeSpace.LowSpaceWarned) {
    return QStringLiteral("Waiting: downloading is paused because the drive of %1 has %2 MB free, "
                          "less than the %3 MB the settings keep free; the run goes on once "
                          "there is space again and Pause is released.")
        .arg(Options.DownloadDir)
        .arg(m_timer->FreeSpace.FreeMegabytes)
        .arg(Options.LowFreeSpace);
  }
  const TDecoderMainHost *decoder = m_engine->decoderHost();
  if (decoder && (decoder->DecoderHeldForSpace || decoder->PausedForSpace)) {
    return QStringLiteral("Waiting: downloading is paused because the drive of %1 has no room "
                          "for the file being decoded (%2 MB needed); the run goes on by "
                          "itself once there is room.")
        .arg(decoder->SpaceDrive.isEmpty() ? Options.DownloadDir : decoder->SpaceDrive)
        .arg((decoder->SpaceNeeded + 999'999) / 1'000'000);
  }
  return {};
}

void ZendrikRuntime::sayWhyQuitWaits() {
  const QString why =
      QuitWhenDone && StartupDone && !ShuttingDown && !workFinished() ? spaceWait() : QString();
  if (why.isEmpty()) {
    m_quitWaitSaid = false; // a later wait is said again
    return;
  }
  if (!m_quitWaitSaid) {
    m_quitWaitSaid = true;
    emit quitWhenDoneWaits(why);
  }
}

void ZendrikRuntime::quitWhenDone() {
  // Cleared first, so that a further checkQuitWhenDone cannot end the run a second time.
  QuitWhenDone = false;
  const TRunOutcome outcome = m_outcome->outcome();
  ExitReport = outcome.lines();
  ExitStatus = outcome.exitStatus();
  for (const QString &line : std::as_const(ExitReport)) {
    transmitmsg(false, line, 2);
  }
  // Sent last: a slot that runs directly on this signal already finds ExitReport and ExitStatus
  // filled in.
  emit closeRequested();
}
