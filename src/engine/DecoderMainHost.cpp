/*
 * Passes the decoder threads' callbacks on to the download results and keeps the idle and
 * space-hold state for the pool. A hold runs from HoldForSpace, which also pauses the download, to
 * WatchSpaceHold, which wakes the threads once there is room. The pause outlasts the hold: it ends
 * with the next decoded file, or with a failure that isn't about space.
 */
#include "engine/DecoderMainHost.h"

#include "engine/DownloadResults.h"
#include "engine/decode/TDecoderThread.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"

#include <algorithm>

TDecoderMainHost::TDecoderMainHost(DownloadResults &Results, QObject *MainContext)
    : m_results(Results), m_context(MainContext), m_settings([] { return TDecoderSettings{}; }) {}

TDecoderSettings TDecoderMainHost::CopySettings() {
  TDecoderSettings s = m_settings();
  s.DataDir = DataDir;
  return s;
}

void TDecoderMainHost::DecodeProgress(const QString &FileId, int Percent) {
  m_results.DecodeProgress(FileId, Percent);
}

QString TDecoderMainHost::QueueFileName(const QString &FileId) {
  return m_results.QueueFileName(FileId);
}

void TDecoderMainHost::FollowEnded(const QString &FileId, const QList<int> &LostParts) {
  m_results.FollowEnded(FileId, LostParts);
}

void TDecoderMainHost::FileDecoded(const QString &FileId, bool NoPostProcessing,
                                   const QString &DecodedPath, const QByteArray &FileMD5,
                                   const QString &CRCHex) {
  // A decoded file proves there is room again, so the download may go on.
  endSpacePause();
  m_results.FileDecoded(FileId, NoPostProcessing, DecodedPath, FileMD5, CRCHex);
  // Only now that the queue struck the file off may a save without it
  // let its parts go.
  if (const auto held = m_heldParts.constFind(FileId); held != m_heldParts.cend()) {
    // Entries exist only if a disposal was set when DisposeOfParts ran, which has to be before
    // this call for the same file.
    m_partDisposal(held->second, held->first, DecodedPath);
    m_heldParts.erase(held);
  }
}

void TDecoderMainHost::DisposeOfParts(const QString &FileId, const QString &PartFolder,
                                      const QStringList &PartFiles) {
  if (!m_partDisposal) {
    TDecoderHost::DisposeOfParts(FileId, PartFolder, PartFiles);
    return;
  }
  m_heldParts.insert(FileId, {PartFolder, PartFiles});
}

void TDecoderMainHost::DecodeFailed(const QString &FileId, const QString &Error,
                                    bool WaitsForSpace) {
  if (!WaitsForSpace)
    endSpacePause(); // room was found; this file failed for another reason
  m_results.DecodeFailed(FileId, Error, WaitsForSpace);
}

bool TDecoderMainHost::anyThreadWorking() const {
  return std::any_of(m_threads.begin(), m_threads.end(),
                     [](const TDecoderThread *thread) { return thread->isWorking(); });
}

// The calling thread is checked as well, so it must have dropped its own working mark before it
// calls this.
void TDecoderMainHost::SetIdle() {
  // A thread of the pool that found the list empty while another still
  // assembles a file: the other says so when it is done.
  if (anyThreadWorking())
    return;
  DecoderIdle = true;
  if (m_idleNotice)
    m_idleNotice();
}

void TDecoderMainHost::HoldForSpace(qint64 Needed, const QString &Drive) {
  DecoderHeldForSpace = true;
  SpaceNeeded = Needed;
  SpaceDrive = Drive;
  pauseForSpace();
}

void TDecoderMainHost::pauseForSpace() {
  // A second hold during the pause must stop here: it would find the button down by our own press,
  // take that for the earlier state and never release it.
  if (PausedForSpace || !m_pause.down || !m_pause.setDown)
    return;
  // Downloading on would only fill the drive further.
  logWithTag(LogTagMain, false,
             QStringLiteral("Error! Not enough free space on destination drive to decode. "
                            "Downloading will be paused."),
             2);
  PausedForSpace = true;
  m_pauseWasDown = m_pause.down();
  if (!m_pauseWasDown)
    m_pause.setDown(true);
  logWithTag(LogTagMain, false, QStringLiteral("Downloading paused."), 2);
}

void TDecoderMainHost::endSpacePause() {
  if (!PausedForSpace)
    return;
  PausedForSpace = false;
  // A button that was down before the hold stays down, and one released in the meantime needs no
  // change.
  if (!m_pauseWasDown && m_pause.down()) {
    m_pause.setDown(false);
    logWithTag(LogTagMain, false, QStringLiteral("Downloading resumed."), 1);
  }
}

void TDecoderMainHost::ResumeDecoder() {
  // Cleared during a hold too, since a waiting job means the decoder isn't finished;
  // WatchSpaceHold wakes the threads later.
  DecoderIdle = false;
  if (!DecoderHeldForSpace)
    for (TDecoderThread *thread : m_threads)
      thread->Resume();
}

void TDecoderMainHost::WatchSpaceHold() {
  if (!DecoderHeldForSpace || m_threads.empty())
    return;
  // The first thread's free-space function answers for the whole pool.
  const qint64 free = m_threads.front()->freeSpace()(SpaceDrive);
  // Needs strictly more than SpaceNeeded: at 500 needed, 500 free keeps the hold and 501 ends it.
  // A negative result ends it too, so the threads aren't held on a figure that can't be compared.
  if (free >= 0 && free <= SpaceNeeded)
    return;
  logWithTag(LogTagDecoder, false, QStringLiteral("Resuming thread."), 1);
  // Cleared before the threads wake, so that a new HoldForSpace from one of them isn't wiped out
  // here.
  DecoderHeldForSpace = false;
  SpaceDrive.clear();
  for (TDecoderThread *thread : m_threads)
    thread->Resume();
}
