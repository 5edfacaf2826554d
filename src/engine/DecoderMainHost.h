#pragma once

#include "engine/DecoderHost.h"

#include <QString>

class DownloadResults;
class TDecoderThread;
struct TOptions;

// The main window's side of the decoder thread: the settings it copies, its
// callbacks into the result processing, and the state the shell reads:
// DecoderIdle (the shutdown-when-done check), and the hold for lack of space
// (DecoderHeldForSpace, SpaceNeeded, SpaceDrive). Main thread only.
//
//   TDecoderMainHost host(results, mainWindowObject);
//   TDecoderThread decoder(host);
//   host.setThread(&decoder);
//   decoder.start(Options.DecodeThreadPriority);
//   // result services: ResumeDecoder() -> host.ResumeDecoder()
//   // one-second tick:  host.WatchSpaceHold()
//   // shut-down:        decoder.stop(timeout), then ArticleCache().FlushArticleCache()
class TDecoderMainHost : public TDecoderHost {
public:
  TDecoderMainHost(DownloadResults &Results, QObject *MainContext);

  void setThread(TDecoderThread *Thread) { m_thread = Thread; }
  // The settings read by CopySettings; the global Options unless set.
  void setOptions(const TOptions *Options) { m_options = Options; }

  QObject *mainContext() override { return m_context; }
  TDecoderSettings CopySettings() override;
  void DecodeProgress(const QString &FileId, int Percent) override;
  QString QueueFileName(const QString &FileId) override;
  void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                   const QByteArray &FileMD5, const QString &CRCHex) override;
  void SetIdle() override { DecoderIdle = true; }
  void HoldForSpace(qint64 Needed, const QString &Drive) override;

  // After a job was appended (AddtoDecoderthread): DecoderIdle := false, and
  // the thread is woken unless it is held for space.
  void ResumeDecoder();
  // The free-space watcher of the one-second tick: while held, when the free
  // bytes of SpaceDrive exceed SpaceNeeded, logs "Resuming thread." (level 1),
  // clears the hold and SpaceDrive and wakes the thread.
  void WatchSpaceHold();

  bool DecoderIdle = false;
  bool DecoderHeldForSpace = false;
  qint64 SpaceNeeded = 0;
  QString SpaceDrive;

private:
  DownloadResults &m_results;
  QObject *m_context;
  const TOptions *m_options;
  TDecoderThread *m_thread = nullptr;
};
