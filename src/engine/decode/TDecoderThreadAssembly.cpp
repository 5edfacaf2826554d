// The decoding of one job: first part and encoding, destination, size and
// free space, the parts written into one output file, its name and report.
#include "engine/decode/ArticleCache.h"
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleFileName.h"
#include "engine/decode/AssemblyFollows.h"
#include "engine/decode/AssemblyRecord.h"
#include "engine/decode/DecodeClaims.h"
#include "engine/decode/DecodeSink.h"
#include "engine/decode/DecodedFileName.h"
#include "engine/decode/DecoderCrc.h"
#include "engine/decode/Md5Pipeline.h"
#include "engine/decode/OutputDigests.h"
#include "engine/decode/TDecoderThread.h"
#include "foundation/FileNames.h"
#include "foundation/KeptFiles.h"
#include "foundation/MakeFolder.h"
#include "foundation/OwnOutputMark.h"
#include "foundation/PhaseMarks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// A failed step of the assembly with the system's reason. NoSpace: the drive
// is full, or a quota or file-size limit refused the bytes.
class TAssemblyError : public std::runtime_error {
public:
  TAssemblyError(const QString &What, int Code)
      : std::runtime_error(What.toStdString()),
        NoSpace(Code == ENOSPC || Code == EDQUOT || Code == EFBIG) {}
  bool NoSpace;
};

[[noreturn]] void failOutput(const char *step, const TFileSink &file) {
  throw TAssemblyError(
      QStringLiteral("cannot %1 the output: %2").arg(QLatin1String(step), file.errorString()),
      file.errorCode());
}

// The CRC-32 of Len zero bytes: the register run over the zeros from its
// start value, in the terms of the combination.
quint32 zerosCRC32(qint64 Len) {
  return DecoderCombineCRC32(0xFFFFFFFFu, 0xFFFFFFFFu, Len);
}

QString madeUpName(TArticleEncoding e) {
  switch (e) {
  case TArticleEncoding::Yenc:
    return QStringLiteral("noname.ync");
  case TArticleEncoding::Uuencode:
    return QStringLiteral("noname.uue");
  case TArticleEncoding::Xxencode:
    return QStringLiteral("noname.xxe");
  case TArticleEncoding::Base64:
    return QStringLiteral("noname.b64");
  case TArticleEncoding::Unknown:
    break;
  }
  return QStringLiteral("noname.txt");
}

} // namespace

struct TDecoderThread::TFailure {
  QString Error;
  bool NoSpace = false;
};

struct TDecoderThread::TPart {
  std::optional<QByteArray> Body;
  bool Missing = false;
  bool Cached = false; // taken from the article cache
};

struct TDecoderThread::TJobRun {
  TDecoderJob Job;
  int PartCount = 0;
  QString DestDir; // normalised, without a trailing '/'
  TArticleEncoding Encoding = TArticleEncoding::Unknown;
  QString HeaderName; // yEnc name as the last header read gave it (for logs)
  QString FileName;   // safe name from the detection (yEnc)
  qint64 HeaderSize = 0;
  qint64 LargestPart = 0;
  qint64 SumParts = 0;
  qint64 TotalSize = 0;
  int CachedParts = 0;
  QSet<int> Unreadable; // parts skipped as missing after their retries
  QString OutputPath;
  bool OutputCreated = false;
  QElapsedTimer Started;
  qint64 WaitedMs = 0; // a followed file's waits for its parts (not logged as decoding)
  // The report.
  QString DecodedPath;
  QByteArray FileMD5;
  QString CRCHex;
  bool NoPostProcessing = true;
  // The body of the part decoded last, whose room the next part file is
  // read into: one buffer per file instead of a fresh one per part.
  QByteArray ReadBuffer;
  // A followed file: the cached parts written into the work file and let
  // go from the memory.
  QList<int> Dropped;
  // A followed file's record of the parts in its work file, which keeps
  // the file and them when the job ends unfinished (AssemblyRecord.h).
  TAssemblyRecorder Recorder;
  std::optional<TAssemblyRecord> Resumed; // the record an earlier job left
  int Recorded = 0;                       // the parts the record names
  QList<int> Lost;                        // recorded parts whose work file is gone, to fetch again
};

// The parts decoded whose record line waits for their bytes to be in the
// work file (the write pipeline writes them beside the decoding).
class TDecoderThread::TPendingRecord {
public:
  void add(const TAssemblyProgress &Progress, quint64 Writes) {
    m_waiting.push_back({Progress, Writes});
  }
  // Records the parts whose writes are done.
  void flush(TJobRun &Run, const TDigestingSink &Sink) {
    while (!m_waiting.empty() && Sink.written(m_waiting.front().Writes)) {
      Run.Recorder.add(m_waiting.front().Progress);
      Run.Recorded = m_waiting.front().Progress.Parts;
      m_waiting.pop_front();
    }
  }

private:
  struct TWaiting {
    TAssemblyProgress Progress;
    quint64 Writes = 0;
  };
  std::deque<TWaiting> m_waiting;
};

void TDecoderThread::DecodeJob(TDecoderJob Job, TArticleDecoder &Decoder, TMd5Pipeline &Md5) {
  for (int spaceFailures = 0;;) {
    TJobRun run;
    run.Job = Job;
    run.PartCount = std::max(0, run.Job.PartCount);
    run.Started.start();
    TAttempt attempt = TAttempt::Done;
    std::optional<TFailure> failure;
    try {
      attempt = decodeParts(run, Decoder, Md5);
    } catch (const TAssemblyError &e) {
      failure = TFailure{QString::fromUtf8(e.what()), e.NoSpace};
    } catch (const std::exception &e) {
      failure = TFailure{QString::fromUtf8(e.what()), false};
    }
    // A recorded work file outlives the job: the next one goes on with it.
    if (run.OutputCreated && !run.Recorder.isOpen())
      QFile::remove(run.OutputPath);
    if (run.CachedParts > 0)
      m_cache.ReleaseCachedArticles(run.Job.FileId);
    if (failure && run.Job.Follows) {
      // Some of its parts may be in the work file only: the file gets a job
      // of its own once they are fetched again, which fails or waits for
      // room as any job.
      Log(QStringLiteral("Assembly of ") + run.Job.Name +
              QStringLiteral(" while it downloads failed: ") + failure->Error,
          2);
      giveUpFollow(run);
      return;
    }
    if (attempt == TAttempt::GivenUp || (attempt == TAttempt::Stopped && run.Job.Follows)) {
      giveUpFollow(run);
      return;
    }
    if (failure) {
      // Never reported decoded: the file keeps its parts (cached ones stay
      // in the cache) and waits for the decoder in the queue.
      if (afterFailure(run, *failure, failure->NoSpace ? ++spaceFailures : 0))
        continue;
      return;
    }
    if (attempt != TAttempt::Done)
      return;
    m_putBacks.remove(run.Job.FileId);
    report(run);
    return;
  }
}

bool TDecoderThread::afterFailure(const TJobRun &Run, const TFailure &Failure, int SpaceFailures) {
  Log(EncodingName(Run.Encoding) + QStringLiteral(", Filename: ") + Run.OutputPath, 2);
  Log(QStringLiteral("Exception ") + Failure.Error, 2);
  if (!Failure.NoSpace) {
    Log(QStringLiteral("Decoding of ") + Run.Job.Name +
            QStringLiteral(" failed; its parts are kept until it is decoded again (Unpause, or "
                           "the next start)"),
        2);
    sync([&] { m_host.DecodeFailed(Run.Job.FileId, Failure.Error, false); });
    return false;
  }
  Log(QStringLiteral("Suspending decoder thread! No free space on destination drive ") +
          Run.DestDir,
      2);
  Log(QStringLiteral("Decoding of ") + Run.Job.Name +
          QStringLiteral(" is tried again when there is room"),
      2);
  const qint64 free = m_freeSpace(Run.DestDir);
  sync([&] {
    m_host.DecodeFailed(Run.Job.FileId, Failure.Error, true);
    m_host.HoldForSpace(Run.TotalSize, Run.DestDir);
  });
  waitFor(-1, true);
  if (terminating())
    return false;
  // Free space that looked sufficient all along (a quota, a file-size limit)
  // tells nothing when the hold ends: each refusal of the file waits longer.
  if (free < 0 || free > Run.TotalSize) {
    const qint64 backOff =
        std::min<qint64>(qint64(m_timings.SpaceRetryMs) << std::min(SpaceFailures - 1, 16),
                         m_timings.SpaceRetryMaxMs);
    waitFor(int(backOff), false);
  }
  return !terminating();
}

TDecoderThread::TAttempt TDecoderThread::decodeParts(TJobRun &Run, TArticleDecoder &Decoder,
                                                     TMd5Pipeline &Md5) {
  switch (takeUpRecord(Run)) {
  case TTakeUp::Fresh:
    break;
  case TTakeUp::Resumed:
    return assemble(Run, Decoder, Md5);
  case TTakeUp::Finished:
    return TAttempt::Done;
  case TTakeUp::Lost:
    return TAttempt::GivenUp;
  }
  const TFirst first = findFirstPart(Run);
  if (first == TFirst::PutBack)
    return TAttempt::PutBack;
  if (first == TFirst::Stopped)
    return TAttempt::Stopped;
  if (first == TFirst::GivenUp)
    return TAttempt::GivenUp;
  if (first == TFirst::None) {
    Log(QStringLiteral("No files found"), 2);
    Log(QStringLiteral("Subject: ") + Run.Job.Name, 2);
    QDir().rmdir(Run.Job.PartFolder);
    return TAttempt::Done;
  }
  prepareDestination(Run);
  return assemble(Run, Decoder, Md5);
}

TDecoderThread::TAttempt TDecoderThread::assemble(TJobRun &Run, TArticleDecoder &Decoder,
                                                  TMd5Pipeline &Md5) {
  addUpSizes(Run);
  if (!waitForSpace(Run))
    return TAttempt::Stopped;

  // A followed file's work file is its own, kept with its record when the
  // job ends before the file is complete.
  const bool recorded = Run.Job.Follows || Run.Resumed;
  Run.OutputPath = Run.DestDir + QLatin1Char('/') +
                   (recorded ? FollowWorkFileName(Run.Job.FileId) : DecoderWorkFileNameFor(m_slot));
  const TWorkFileClaim workFile(m_claims, Run.OutputPath);
  TFileSink file;
  // A followed file is written at the pace of its download; its digest,
  // slower than that, is taken from the file afterwards, so that the
  // bodies leave the memory at once instead of waiting for it.
  TDigestingSink sink(file, Md5, !recorded);
  TReadBackDigest readBack(Run.OutputPath, Md5);
  TPendingRecord pending;
  // While a followed file waits for its next part, the digest catches up
  // with the bytes written in order so far, and the record with the parts.
  const auto digestWhileWaiting = [&] {
    if (!sink.drain())
      return false;
    pending.flush(Run, sink);
    return sink.inOrder() && readBack.step(sink.end());
  };
  // An unfinished job records every part written before it ends.
  const auto settleRecord = [&](TAttempt Attempt) {
    if (sink.drain())
      pending.flush(Run, sink);
    return Attempt;
  };
  TDecodeParams params;
  params.CorrectPartOffset = m_settings.CorrectPartOffset && Run.Encoding == TArticleEncoding::Yenc;
  TFileDecodeState state;
  int firstPart = 1;
  if (Run.Resumed) {
    if (!file.openExisting(Run.OutputPath))
      failOutput("open", file);
    Run.OutputCreated = true;
    Run.Recorder.resume(Run.Job.PartFolder);
    const TAssemblyProgress &p = Run.Resumed->Progress;
    state.Written = p.Written;
    state.HighestEnd = p.HighestEnd;
    state.HeaderSize = p.StateHeaderSize;
    state.LargestPart = p.StateLargestPart;
    state.MissingParts = p.MissingParts;
    state.Broken = p.Broken;
    state.FileCRC = p.FileCRC;
    state.FileName = p.StateFileName;
    sink.resumeAt(p.SinkEnd, p.InOrder);
    Run.Recorded = p.Parts;
    firstPart = p.Parts + 1;
    Log(QString::number(p.Parts) + QStringLiteral(" parts of ") + Run.Job.Name +
            QStringLiteral(" are in its work file already; its assembly goes on from there"),
        1);
  } else {
    if (!file.create(Run.OutputPath))
      failOutput("create", file);
    Run.OutputCreated = true;
    if (Run.Job.Follows)
      Run.Recorder.begin(Run.Job.PartFolder, {Run.OutputPath, int(Run.Encoding), Run.HeaderName,
                                              Run.FileName, Run.HeaderSize});
  }
  file.preallocate(Run.TotalSize);
  const auto recordPart = [&](int N) {
    if (!Run.Recorder.isOpen())
      return;
    pending.add({N, state.Written, state.HighestEnd, state.HeaderSize, state.LargestPart,
                 state.MissingParts, state.Broken, state.FileCRC, state.FileName, sink.end(),
                 sink.inOrder(), Run.LargestPart},
                sink.handedOver());
    pending.flush(Run, sink);
  };

  params.FileSizeLimit = Run.TotalSize;
  params.SleepLines = m_settings.SleepLines;
  params.SleepMs = m_settings.SleepMs;
  params.UpdateMD5 = false; // the sink feeds the MD5 pipeline
  QElapsedTimer lastReport;
  lastReport.start();

  for (int n = firstPart; n <= Run.PartCount; ++n) {
    if (terminating())
      return settleRecord(TAttempt::Stopped);
    TPart part;
    if (Run.Job.Follows) {
      const TArrival arrival = awaitPart(Run, n, digestWhileWaiting);
      if (arrival == TArrival::Stopped)
        return settleRecord(TAttempt::Stopped);
      if (arrival == TArrival::GivenUp)
        return settleRecord(TAttempt::GivenUp);
      if (arrival == TArrival::Here)
        part = fetchPart(Run, n);
      else
        part.Missing = true;
      // The bound grows with a part larger than those measured so far.
      if (part.Body && part.Body->size() > Run.LargestPart) {
        Run.LargestPart = part.Body->size();
        boundFollowedSize(Run);
        params.FileSizeLimit = Run.TotalSize;
      }
    } else {
      part = fetchPart(Run, n);
    }
    if (part.Missing) {
      state.MarkMissingPart();
      Log(QStringLiteral("File ") + Run.HeaderName + QStringLiteral(" is missing part ") +
              QString::number(n),
          2);
    } else {
      const qint64 endBefore = sink.end();
      const quint32 crcBefore = state.FileCRC;
      const TDecodeResult r = Decoder.Decode(Run.Encoding, *part.Body, sink, state, params);
      Run.ReadBuffer = std::move(*part.Body);
      part.Body.reset();
      if (Run.Job.Follows && part.Cached) {
        // Its bytes are in the work file: the body's room goes back to the
        // cache for the next article instead of waiting for the file's end.
        Run.ReadBuffer = QByteArray();
        m_cache.DropTakenArticle(Run.Job.FileId, n);
        Run.Dropped.append(n);
      }
      if (r.WriteFailed)
        failOutput("write", file);
      // A hole before the part: the file's CRC takes in its zeros too.
      const qint64 hole = r.Offset - endBefore;
      if (r.Length > 0 && hole > 0 && sink.inOrder())
        state.FileCRC = DecoderCombineCRC32(DecoderCombineCRC32(crcBefore, zerosCRC32(hole), hole),
                                            r.PartCRC, r.Length);
      if (Run.Encoding == TArticleEncoding::Yenc) {
        if (!r.Yenc.Name.isEmpty())
          Run.HeaderName = r.Yenc.Name;
        if (r.BeginRejected)
          Log(QStringLiteral("File ") + Run.HeaderName + QStringLiteral(" part ") +
                  QString::number(n) + QStringLiteral(" begin=") +
                  QString::fromLatin1(r.Yenc.PartBegin) +
                  QStringLiteral(" lies beyond the file's size; written after the bytes before it"),
              2);
        if (r.CRCFailed)
          Log(QStringLiteral("File ") + r.Yenc.Name + QStringLiteral(" part ") +
                  QString::fromLatin1(r.Yenc.Part) +
                  QStringLiteral(" failed crc check [Expected ") +
                  QString::fromLatin1(r.Yenc.ExpectedCRC()) + QStringLiteral(" / Calculated ") +
                  QString::fromLatin1(r.Yenc.CalcCRC32) + QLatin1Char(']'),
              2);
      }
    }
    recordPart(n);
    // A followed file shows its download's progress until it is complete.
    if (lastReport.elapsed() > m_timings.ProgressEveryMs &&
        (!Run.Job.Follows || !m_follows || m_follows->isSealed(Run.Job.FileId))) {
      const int percent = int(qint64(n) * 100 / Run.PartCount);
      sync([&] { m_host.DecodeProgress(Run.Job.FileId, percent); });
      lastReport.restart();
    }
  }

  // The queue hears of the file only once it has settled every part.
  if (Run.Job.Follows) {
    const TArrival sealed = awaitSeal(Run, digestWhileWaiting);
    if (sealed == TArrival::Stopped)
      return settleRecord(TAttempt::Stopped);
    if (sealed == TArrival::GivenUp)
      return settleRecord(TAttempt::GivenUp);
  }
  if (!sink.drain())
    failOutput("write", file);
  pending.flush(Run, sink);
  const qint64 finalSize = state.FinalSize(params.CorrectPartOffset);
  if (!file.resize(finalSize))
    failOutput("size", file);
  quint32 crc = state.FileCRC;
  if (sink.inOrder() && finalSize > sink.end()) { // a hole at the end
    crc = DecoderCombineCRC32(crc, zerosCRC32(finalSize - sink.end()), finalSize - sink.end());
    sink.fillTo(finalSize);
  }
  QByteArray md5 = recorded ? QByteArray() : Md5.finish();
  if (!file.close())
    failOutput("close", file);
  // The running digests describe the file when every part lay at or after
  // the end of the one before; otherwise (parts placed back over others) the
  // file is read back.
  QString readError;
  if ((!sink.inOrder() || finalSize != sink.end()) &&
      !DigestOfFile(Run.OutputPath, finalSize, crc, md5, readError))
    throw TAssemblyError(QStringLiteral("cannot read the output back: ") + readError, 0);
  if (md5.isEmpty() && !readBack.finish(finalSize, md5, readError))
    throw TAssemblyError(QStringLiteral("cannot read the output back: ") + readError, 0);

  // The name.
  QString name;
  bool madeUp = false;
  if (Run.Encoding == TArticleEncoding::Unknown) {
    name = SafeFileName(Run.Job.Name);
    madeUp = name.isEmpty();
    name = (madeUp ? QStringLiteral("noname") : name) + QStringLiteral(".txt");
  } else {
    name = Run.Encoding == TArticleEncoding::Yenc && !Run.FileName.isEmpty() ? Run.FileName
                                                                             : state.FileName;
    // Articles without a usable name: the name the queue shows for the file.
    if (name.isEmpty()) {
      QString queued;
      sync([&] { queued = m_host.QueueFileName(Run.Job.FileId); });
      name = ArticleSafeFileName(queued);
    }
    madeUp = name.isEmpty();
    if (madeUp)
      name = madeUpName(Run.Encoding);
    name = ApplyCaseRule(name, state.Broken, m_settings.LowercaseOKfile,
                         m_settings.Uppercasebrokenfile);
  }
  name = FitNameToPath(Run.DestDir, name);
  QString error;
  QString finalName;
  const QString existing = Run.DestDir + QLatin1Char('/') + name;
  if (HoldsSameBytes(existing, finalSize, md5)) {
    // Decoded before, when the program was stopped before the queue heard
    // of it: the same bytes under the name are that file, not a second one.
    // Unless this file's record says it wrote that file itself, it may as
    // well be the user's own copy: no clean-up deletes it.
    QFile::remove(Run.OutputPath);
    finalName = name;
    if (!IsOwnOutput(Run.Job.PartFolder, existing))
      KeepFile(existing);
  } else {
    RecordOwnOutput(Run.Job.PartFolder, Run.OutputPath);
    finalName = RenameToUniqueName(Run.OutputPath, Run.DestDir, name, &error);
  }
  if (finalName.isEmpty() && Run.Encoding == TArticleEncoding::Unknown)
    finalName = RenameToUniqueName(Run.OutputPath, Run.DestDir, QStringLiteral("body.txt"), &error);
  if (finalName.isEmpty()) {
    if (Run.Encoding == TArticleEncoding::Unknown)
      Log(QStringLiteral("Unknown encoder, Unable to rename temp file to  ") + Run.DestDir +
              QLatin1Char('/') + name,
          0);
    // Left under the temporary name, the next file would write over it.
    throw TAssemblyError(QStringLiteral("cannot rename the output to %1: %2").arg(name, error), 0);
  }
  Run.OutputCreated = false;
  cleanUpParts(Run);

  const QString ms = QString::number(Run.Started.elapsed() - Run.WaitedMs);
  if (Run.Encoding == TArticleEncoding::Unknown) {
    if (madeUp)
      Log(QStringLiteral("Subject: ") + Run.Job.Name, 0);
    Log(QStringLiteral("Unknown encoder, file ") + finalName + QStringLiteral(" moved to ") +
            Run.DestDir + QStringLiteral(" in ") + ms + QStringLiteral("ms"),
        0);
    Run.FileMD5.clear();
    Run.CRCHex = QStringLiteral("0");
    Run.NoPostProcessing = true;
  } else {
    const QString shown =
        Run.Encoding == TArticleEncoding::Yenc && !madeUp ? Run.HeaderName : finalName;
    Log(EncodingName(Run.Encoding) + QStringLiteral(" file ") + shown +
            QStringLiteral(" decoded in ") + ms + QStringLiteral("ms"),
        0);
    if (madeUp)
      Log(QStringLiteral("Subject: ") + Run.Job.Name, 0);
    Run.FileMD5 = md5;
    Run.CRCHex = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
    Run.NoPostProcessing = false;
  }
  Run.DecodedPath = Run.DestDir + QLatin1Char('/') + finalName;
  markPhase("file-assembled");
  return TAttempt::Done;
}

TDecoderThread::TTakeUp TDecoderThread::takeUpRecord(TJobRun &Run) {
  const std::optional<TAssemblyRecord> record = ReadAssemblyRecord(Run.Job.PartFolder);
  if (!record)
    return TTakeUp::Fresh;
  const TAssemblyHeader &header = record->Header;
  const QFileInfo work(header.WorkFile);
  if (work.isFile()) {
    prepareDestination(Run);
    // The work file in the collection's folder (not one left where the
    // collection was before a move) that reaches as far as the record says.
    if (work.size() >= record->Progress.SinkEnd &&
        work.absolutePath() == QFileInfo(Run.DestDir).absoluteFilePath() &&
        work.fileName() == FollowWorkFileName(Run.Job.FileId)) {
      Run.Resumed = record;
      Run.Encoding = TArticleEncoding(header.Encoding);
      Run.HeaderName = header.HeaderName;
      Run.FileName = header.FileName;
      Run.HeaderSize = header.HeaderSize;
      return TTakeUp::Resumed;
    }
  } else if (const QString finished = FinishedAssembly(Run.Job.PartFolder); !finished.isEmpty()) {
    takeFinished(Run, *record, finished);
    return TTakeUp::Finished;
  }
  // The parts recorded are in no file any more: the queue fetches again
  // those that are not stored otherwise.
  for (int n = 1; n <= std::min(record->Progress.Parts, Run.PartCount); ++n)
    if (!partStored(Run, n))
      Run.Lost.append(n);
  DiscardAssembly(Run.Job.PartFolder);
  return Run.Lost.isEmpty() ? TTakeUp::Fresh : TTakeUp::Lost;
}

void TDecoderThread::takeFinished(TJobRun &Run, const TAssemblyRecord &Record,
                                  const QString &Finished) {
  // The program was stopped after it had renamed the file, before the queue
  // heard of it: the file is this download's, and only its digest is
  // taken.
  const QFileInfo info(Finished);
  quint32 crc = 0;
  QByteArray md5;
  QString error;
  if (!DigestOfFile(Finished, info.size(), crc, md5, error))
    throw TAssemblyError(QStringLiteral("cannot read the output back: ") + error, 0);
  Run.Encoding = TArticleEncoding(Record.Header.Encoding);
  Run.DestDir = info.absolutePath();
  Run.DecodedPath = info.absoluteFilePath();
  Run.NoPostProcessing = Run.Encoding == TArticleEncoding::Unknown;
  Run.FileMD5 = Run.NoPostProcessing ? QByteArray() : md5;
  Run.CRCHex = Run.NoPostProcessing
                   ? QStringLiteral("0")
                   : QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
  Log(EncodingName(Run.Encoding) + QStringLiteral(" file ") + info.fileName() +
          QStringLiteral(" was assembled whole before the program stopped"),
      0);
  cleanUpParts(Run);
}

QString TDecoderThread::partFile(const TJobRun &Run, int N) const {
  return Run.Job.PartFolder + QStringLiteral("/part.") + QString::number(N);
}

TDecoderThread::TFirst TDecoderThread::findFirstPart(TJobRun &Run) {
  for (int n = 1; n <= Run.PartCount; ++n) {
    if (Run.Job.Follows) {
      const TArrival arrival = awaitPart(Run, n);
      if (arrival == TArrival::Stopped)
        return TFirst::Stopped;
      if (arrival == TArrival::GivenUp)
        return TFirst::GivenUp;
      if (arrival == TArrival::Missing)
        continue;
    }
    std::optional<TDetectResult> detected = m_cache.DetectCachedEncoding(Run.Job.FileId, n);
    if (!detected) {
      const QString path = partFile(Run, n);
      if (!QFileInfo::exists(path))
        continue;
      detected = DetectEncodingInFile(path);
      if (detected->Status == TDetectStatus::ReadFailed) {
        int &count = m_putBacks[Run.Job.FileId];
        if (count < m_timings.PutBackLimit) {
          ++count;
          putBack(Run, n);
          waitFor(m_timings.RetryDelayMs, false);
          return TFirst::PutBack;
        }
        // Never became readable: counted as missing from here on.
        Log(QStringLiteral("File ") + path + QStringLiteral(" could not be read, skipped"), 2);
        Run.Unreadable.insert(n);
        continue;
      }
      // An unreadable "size=" is no reason to stop: the parts give the size.
    }
    Run.Encoding = detected->Encoding;
    Run.HeaderName = detected->Name.trimmed();
    Run.FileName = detected->SafeName;
    Run.HeaderSize = std::max<qint64>(0, detected->Size);
    return TFirst::Found;
  }
  return TFirst::None;
}

void TDecoderThread::prepareDestination(TJobRun &Run) {
  QString dest = NormalizePath(Run.Job.DestDir);
  while (dest.size() > 1 && dest.endsWith(QLatin1Char('/')))
    dest.chop(1);
  const QString primaryError = MakeFolder(dest);
  if (primaryError.isEmpty()) {
    Run.DestDir = dest;
    return;
  }
  Log(QStringLiteral("Primary dir could not be created [") + dest + QStringLiteral("]: ") +
          primaryError,
      2);
  // UseSecondaryDir: the settings' download folder, else "download" in the
  // data folder, else the data folder.
  QString secondary;
  const QString dataDir = m_settings.DataDir;
  if (!m_settings.DownloadDir.isEmpty() && QFileInfo(m_settings.DownloadDir).isDir()) {
    secondary = m_settings.DownloadDir;
  } else {
    const QString download = dataDir + QStringLiteral("/download");
    if (!dataDir.isEmpty())
      QDir().mkpath(download);
    secondary = !dataDir.isEmpty() && QFileInfo(download).isDir() ? download : dataDir;
  }
  secondary = NormalizePath(secondary);
  while (secondary.size() > 1 && secondary.endsWith(QLatin1Char('/')))
    secondary.chop(1);
  Run.DestDir = secondary;
  if (secondary.isEmpty() || !QFileInfo(secondary).isDir())
    throw std::runtime_error(
        QStringLiteral("no destination folder: %1 (%2)").arg(dest, primaryError).toStdString());
  Log(QStringLiteral("Using secondary dir [") + secondary + QLatin1Char(']'), 2);
}

void TDecoderThread::addUpSizes(TJobRun &Run) {
  if (Run.Job.Follows || Run.Resumed) {
    // Most parts are still to come: the NZB's segments and the first part
    // measure them.
    Run.LargestPart = Run.Job.SegmentBytes;
    for (int n = 1; n <= Run.PartCount; ++n) {
      qint64 size = m_cache.CachedArticleSize(Run.Job.FileId, n);
      if (size < 0 && !Run.Unreadable.contains(n)) {
        const QFileInfo info(partFile(Run, n));
        size = info.isFile() ? info.size() : -1;
      }
      if (size >= 0) {
        Run.LargestPart = std::max(Run.LargestPart, size);
        break;
      }
    }
    if (Run.Resumed)
      Run.LargestPart = std::max(Run.LargestPart, Run.Resumed->Progress.LargestPart);
    boundFollowedSize(Run);
    return;
  }
  for (int n = 1; n <= Run.PartCount; ++n) {
    qint64 size = m_cache.CachedArticleSize(Run.Job.FileId, n);
    if (size < 0 && !Run.Unreadable.contains(n)) {
      const QFileInfo info(partFile(Run, n));
      size = info.isFile() ? info.size() : 0;
    }
    size = std::max<qint64>(0, size);
    Run.SumParts += size;
    Run.LargestPart = std::max(Run.LargestPart, size);
  }
  // A header's size= is outside input: no part decodes to more bytes than it
  // holds, so the file is at most PartCount times the largest stored part.
  Run.TotalSize = Run.HeaderSize > 0 ? BoundFileSize(Run.HeaderSize, Run.PartCount, Run.LargestPart)
                                     : Run.SumParts;
}

void TDecoderThread::boundFollowedSize(TJobRun &Run) {
  const qint64 parts = qint64(Run.PartCount) * Run.LargestPart;
  Run.SumParts = std::min(parts, MaxYencFileSize);
  Run.TotalSize = Run.HeaderSize > 0 ? BoundFileSize(Run.HeaderSize, Run.PartCount, Run.LargestPart)
                                     : Run.SumParts;
}

bool TDecoderThread::partStored(const TJobRun &Run, int N) const {
  if (m_cache.CachedArticleSize(Run.Job.FileId, N) >= 0)
    return true;
  return !Run.Unreadable.contains(N) && QFileInfo::exists(partFile(Run, N));
}

TDecoderThread::TArrival TDecoderThread::awaitPart(TJobRun &Run, int N,
                                                   const std::function<bool()> &IdleWork) {
  return awaitFollowed(
      Run, [&] { return partStored(Run, N); }, IdleWork);
}

TDecoderThread::TArrival TDecoderThread::awaitSeal(TJobRun &Run,
                                                   const std::function<bool()> &IdleWork) {
  const TArrival arrival = awaitFollowed(
      Run, [] { return false; }, IdleWork);
  return arrival == TArrival::Missing ? TArrival::Here : arrival;
}

TDecoderThread::TArrival TDecoderThread::awaitFollowed(TJobRun &Run,
                                                       const std::function<bool()> &Ready,
                                                       const std::function<bool()> &IdleWork) {
  QElapsedTimer idle;
  idle.start();
  for (;;) {
    const quint64 seen = m_follows ? m_follows->changes() : 0;
    if (terminating())
      return TArrival::Stopped;
    if (Ready())
      return TArrival::Here;
    // Sealed, every part is settled: one stored just before the seal was
    // seen by the look above or is seen by this one.
    if (!m_follows || m_follows->isSealed(Run.Job.FileId))
      return Ready() ? TArrival::Here : TArrival::Missing;
    // A slow line keeps it waiting; a download that no longer goes on
    // (paused, deleted) frees the thread.
    if (m_follows->isActive(Run.Job.FileId))
      idle.restart();
    else if (idle.elapsed() >= m_timings.FollowIdleMs)
      return TArrival::GivenUp;
    if (IdleWork && IdleWork())
      continue;
    QElapsedTimer waited;
    waited.start();
    m_follows->waitForChange(seen, m_timings.FollowLookMs);
    Run.WaitedMs += waited.elapsed();
  }
}

void TDecoderThread::giveUpFollow(TJobRun &Run) {
  // The parts its record names stay in the kept work file.
  QList<int> lost = Run.Lost;
  for (int n : std::as_const(Run.Dropped))
    if (n > Run.Recorded && !QFileInfo::exists(partFile(Run, n)))
      lost.append(n);
  if (!lost.isEmpty())
    Log(QString::number(lost.size()) + QStringLiteral(" parts of ") + Run.Job.Name +
            QStringLiteral(" are fetched again: its assembly while it downloaded ended before "
                           "the file was complete"),
        1);
  sync([&] { m_host.FollowEnded(Run.Job.FileId, lost); });
}

bool TDecoderThread::waitForSpace(TJobRun &Run) {
  qint64 free = m_freeSpace(Run.DestDir);
  if (free < 0 || Run.TotalSize < free)
    return true;
  Log(QStringLiteral("Suspending decoder thread! No free space on destination drive ") +
          Run.DestDir,
      2);
  Log(QStringLiteral("Available ") + QString::number(free) + QStringLiteral(" bytes, need ") +
          QString::number(Run.TotalSize) + QStringLiteral(" bytes."),
      2);
  while (free >= 0 && Run.TotalSize >= free) {
    sync([&] { m_host.HoldForSpace(Run.TotalSize, Run.DestDir); });
    waitFor(-1, true);
    if (terminating())
      return false;
    free = m_freeSpace(Run.DestDir);
  }
  return true;
}

TDecoderThread::TPart TDecoderThread::fetchPart(TJobRun &Run, int N) {
  TPart part;
  if ((part.Body = m_cache.TakeCachedArticle(Run.Job.FileId, N))) {
    ++Run.CachedParts;
    part.Cached = true;
    return part;
  }
  const QString path = partFile(Run, N);
  if (Run.Unreadable.contains(N) || !QFileInfo::exists(path)) {
    part.Missing = true;
    return part;
  }
  for (int attempt = 1;; ++attempt) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      QByteArray body = std::exchange(Run.ReadBuffer, QByteArray());
      body.resize(qsizetype(std::max<qint64>(file.size(), 0)));
      const qint64 got = file.read(body.data(), body.size());
      if (got >= 0 && file.error() == QFileDevice::NoError) {
        body.resize(qsizetype(got));
        part.Body = std::move(body);
        markPhase("part-file-read");
        return part;
      }
      Run.ReadBuffer = std::move(body);
    }
    if (attempt >= m_timings.ReadAttempts || terminating())
      break;
    waitFor(m_timings.RetryDelayMs, false);
  }
  // Bounded: after its attempts the part counts as missing, so the file is
  // finished (broken) and the files behind it are decoded.
  Log(QStringLiteral("File ") + path + QStringLiteral(" could not be read, skipped"), 2);
  Run.Unreadable.insert(N);
  part.Missing = true;
  return part;
}

void TDecoderThread::cleanUpParts(TJobRun &Run) {
  QStringList spent;
  for (int n = 1; n <= Run.PartCount; ++n)
    if (!Run.Unreadable.contains(n))
      spent << partFile(Run, n);
  spent << OwnOutputMarkPath(Run.Job.PartFolder);
  // Only a followed file has the record of its assembled parts.
  if (const QString record = AssemblyRecordPath(Run.Job.PartFolder); QFileInfo::exists(record))
    spent << record;
  sync([&] { m_host.DisposeOfParts(Run.Job.FileId, Run.Job.PartFolder, spent); });
  if (Run.CachedParts > 0) {
    m_cache.ReleaseCachedArticles(Run.Job.FileId);
    m_cache.DiscardCachedArticles(Run.Job.FileId);
    Run.CachedParts = 0;
  }
}

void TDecoderThread::report(TJobRun &Run) {
  try {
    sync([&] {
      m_host.FileDecoded(Run.Job.FileId, Run.NoPostProcessing, Run.DecodedPath, Run.FileMD5,
                         Run.CRCHex);
    });
  } catch (const std::exception &e) {
    Log(QStringLiteral("Error on 'AfterDecode'"), 2);
    Log(EncodingName(Run.Encoding) + QStringLiteral(", Filename: ") + Run.OutputPath, 2);
    Log(QStringLiteral("Exception ") + QString::fromLocal8Bit(e.what()), 2);
  }
}

void TDecoderThread::putBack(const TJobRun &Run, int Part) {
  m_jobs.push(Run.Job);
  Log(QStringLiteral("File ") + partFile(Run, Part) +
          QStringLiteral(" is locked by another program!"),
      2);
  Log(QStringLiteral("Retrying in 5 seconds"), 2);
}
