#pragma once

#include "foundation/DecoderSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// What the decoder thread asks of the main window. Each call runs on the
// thread of mainContext() inside a synchronised call (the decoder waits and
// holds no lock meanwhile); without a context (tests) it runs on the decoder
// thread itself.
class TDecoderHost {
public:
  virtual ~TDecoderHost() = default;

  virtual QObject *mainContext() { return nullptr; }
  virtual TDecoderSettings CopySettings() = 0;
  virtual void DecodeProgress(const QString &FileId, int Percent) = 0;
  // The name the queue shows for the file (taken from its NZB subject), for
  // a file whose articles name none; empty when unknown.
  virtual QString QueueFileName(const QString &FileId) {
    Q_UNUSED(FileId);
    return {};
  }
  // The file is done. DecodedPath is empty when no part of it was found;
  // FileMD5 holds the 16 digest bytes (empty for a file stored undecoded),
  // CRCHex 8 upper-case digits.
  virtual void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                           const QByteArray &FileMD5, const QString &CRCHex) = 0;
  // The file's assembly failed; Error says what, with the system's reason.
  // Nothing of it was lost: its parts stay and it is not reported decoded.
  // WaitsForSpace: the destination had no room; HoldForSpace follows and the
  // thread tries the file again once resumed. Otherwise the file waits until
  // it is queued again (the user's retry, the next start).
  virtual void DecodeFailed(const QString &FileId, const QString &Error, bool WaitsForSpace) = 0;
  // The part files of a file just assembled (PartFiles, then the folder when
  // empty) are no longer needed; FileDecoded for the file follows. By
  // default they are deleted at once; the program deletes them only once
  // the saved queue no longer lists the file, so that a crash in between
  // never leaves a queued file without its parts.
  virtual void DisposeOfParts(const QString &FileId, const QString &PartFolder,
                              const QStringList &PartFiles);
  // A job that followed the file's download gave it up before it was
  // assembled (stopped, or no part came for a while). LostParts (1-based)
  // were written into the work file and have no part file left: the queue
  // fetches them again. The file is queued for the decoder once complete.
  virtual void FollowEnded(const QString &FileId, const QList<int> &LostParts) {
    Q_UNUSED(FileId);
    Q_UNUSED(LostParts);
  }
  // The job list ran empty (DecoderIdle := true).
  virtual void SetIdle() = 0;
  // The destination lacks room: DecoderHeldForSpace := true, SpaceNeeded,
  // SpaceDrive. The thread then waits until it is resumed.
  virtual void HoldForSpace(qint64 SpaceNeeded, const QString &SpaceDrive) = 0;
};
