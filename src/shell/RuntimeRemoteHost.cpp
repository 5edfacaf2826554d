/*
 * Carries remote commands over to the running program and writes its current state into the status
 * blocks. The button methods pass straight on to the runtime or its main timer. For a status
 * request, fillStatusBlock takes a snapshot through fields(), encodes it for the block asked for
 * and writes it, so nothing is cached between requests.
 */
#include "shell/RuntimeRemoteHost.h"

#include "engine/queue/TaskHandout.h"
#include "foundation/DisplayFormats.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "shell/StatusTexts.h"
#include "shell/ZendrikRuntime.h"

RuntimeRemoteHost::RuntimeRemoteHost(ZendrikRuntime &runtime, StatusBlocks &blocks)
    : m_runtime(runtime), m_blocks(blocks) {}

bool RuntimeRemoteHost::connected() const {
  return m_runtime.connected();
}

void RuntimeRemoteHost::clickConnect(bool down) {
  m_runtime.setConnected(down);
}

void RuntimeRemoteHost::setPause(bool down) {
  m_runtime.pauseByHand(down);
}

void RuntimeRemoteHost::setScheduler(bool down) {
  m_runtime.mainTimer().mtb_scheduler_buttonClick(down);
}

void RuntimeRemoteHost::setShutdown(bool down) {
  // The flag is a plain member whose change tells nobody, so the signal has to be emitted here.
  m_runtime.ShutdownButtonDown = down;
  emit m_runtime.statusUpdated();
}

TStatusBlockFields RuntimeRemoteHost::fields(int block) const {
  const MainTimer &timer = m_runtime.mainTimer();
  TStatusBlockFields f;
  f.RequestTime = m_runtime.clock().now();
  f.Version = VersionText;
  f.Connected = m_runtime.connected();
  f.Paused = m_runtime.pauseDown();
  f.Scheduler = m_runtime.schedulerDown();
  f.Shutdown = m_runtime.ShutdownButtonDown;
  f.SpeedLimit = m_runtime.speedLimitText();
  f.Speed = timer.SpeedText;
  f.QueueSize = timer.QueueText;
  f.Eta = timer.EtaText;
  f.Transferred = timer.TransferredText;
  f.FreeSpace = timer.FreeSpace.FreeSpaceText;
  const QString name = m_runtime.engine().handout().CollectionInProgress.Name;
  if (block == 1) {
    // Block 1 blanks the name once no bytes remain in the queue, even if a collection is still
    // named as in progress. Block 2 goes by the name alone and writes "No NZB" when it is empty.
    f.Collection = m_runtime.queueRemainingBytes() == 0 ? QString() : name;
    return f;
  }
  f.Collection = name.isEmpty() ? QStringLiteral("No NZB") : name;
  const qint64 remaining = m_runtime.collectionInProgressRemaining();
  const int mode = Options.DownloadQueueNZBSizeMode;
  // In the language's words, as the status bar writes them.
  const TStatusBarTexts texts = StatusBarTextsOfLanguage();
  // The range check comes before the cast, since a mode of -1 would turn into 255 as quint8. A
  // mode outside 0 to 4 gives an empty text, which the loop below makes a single space.
  f.CollectionRemaining =
      mode >= 0 && mode <= 4
          ? FormatByteSize(quint8(mode), quint8(Options.DownloadQueueNZBSizeDecimal), remaining,
                           texts.Bytes)
          : QString();
  f.CollectionEta = etaText(timer.CurrentSpeed(), remaining, texts);
  for (QString *text : {&f.CollectionRemaining, &f.CollectionEta}) {
    if (text->isEmpty()) {
      *text = QStringLiteral(" ");
    }
  }
  return f;
}

bool RuntimeRemoteHost::fillStatusBlock(int block) {
  QString error;
  // A failed write is logged with its reason here; the false makes RemoteCommandAnswer return 0 to
  // the sender.
  if (!m_blocks.write(block, StatusBlockLayout::encode(fields(block), block), &error)) {
    transmitmsg(false, QStringLiteral("Cannot fill status block %1: %2").arg(block).arg(error), 2);
    return false;
  }
  return true;
}
