// The download worker's tasks: articles, headers, the newsgroup list, XPAT
// searches and XOVER ranges.
#include "engine/nntp/ProtocolText.h"
#include "engine/nntp/TNntpCli.h"
#include "engine/nntp/Tleechth.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/KeptFiles.h"
#include "foundation/OwnOutputMark.h"
#include "foundation/PhaseMarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cmath>
#include <stdexcept>

namespace {

// Least headroom above the expected part size in the reply limit; it decides for parts below 4
// MiB, where doubling the size would allow less.
constexpr qint64 ArticleReplyFloor = qint64(4) << 20;
constexpr qint64 ArticleReplyLimitUnknownSize = qint64(64) << 20;
// The body buffer is made once for the size the queue expects; a claimed size
// beyond this grows as the bytes arrive instead.
constexpr qint64 ArticleReserveLimit = qint64(8) << 20;
// Most jobs one failed range may be turned back into. A range of 0-99999 gives 100000 jobs;
// 0-100000 gives none, as it is dropped whole and not cut short.
constexpr qint64 MaxRequeuedRange = 100000;
// The first lines of a body, where the file's name is looked for.
constexpr int NameLines = 30;

// True when s can stand as one name inside a folder: not empty, no separator of either kind, not a
// dot name, no control character. storeBody asks this of the file id and the part number before
// they go into a path.
bool isPlainComponent(const QString &s) {
  if (s.isEmpty() || s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\')) ||
      s == QLatin1String("..") || s == QLatin1String("."))
    return false;
  for (QChar c : s)
    if (c.unicode() < 32)
      return false;
  return true;
}

} // namespace

QString Tleechth::partOfCount() const {
  return m_current.download.PartNumber + QLatin1Char('/') + m_current.download.PartCount;
}

// Cleaned so that the same file gives the same text each time; storeBody compares it with
// m_madeFolder.
QString Tleechth::partFolder() const {
  return QDir::cleanPath(m_current.download.TempDir + QLatin1Char('/') + m_current.download.FileId);
}

QString Tleechth::partFilePath() const {
  return partFolder() + QStringLiteral("/part.") + m_current.download.PartNumber;
}

// Ends a task whose result, if it has one, is already queued. The tick is posted, so it runs after
// this method has returned and finds the worker empty and ready for its next task.
void Tleechth::endTask() {
  postTick();
  m_task.clear();
  m_current = {};
  setTickState(0);
  setTaskType(taskkind::None);
}

// ---------------------------------------------------------------- results

void Tleechth::PostDownloadResult(TResultStatus status) {
  // Without a download there is nothing to report, so callers must post the result before they
  // clear m_current.
  if (m_current.type != TWorkerTask::Type::Download)
    return;
  const TDownloadTask &t = m_current.download;
  TDownloadResult r;
  r.MessageId = t.MessageId;
  r.FileId = t.FileId;
  // A part number that does not read is 0, which names no part.
  r.PartNumber = t.PartNumber.toInt();
  // One field with two uses: the header's text for a header task, the temporary folder for an
  // article. articleEnd therefore fills m_headerText before it calls this.
  r.TempDirOrText = t.Kind == taskkind::Header ? m_headerText : t.TempDir;
  r.Status = status;
  // Counted since articleStart set it to 0, so it belongs to this part alone.
  r.Bytes = m_client->RcvdCount();
  r.CollectionId = t.CollectionId;
  m_queues.FinishList.push(std::move(r));
  noteResultQueued();
}

// The result carries no names itself. listDone puts them in GroupListLines first, so whoever takes
// the result finds them there.
void Tleechth::PostGetGroupsResult() {
  m_queues.FinishList.push(TDownloadResult::getGroups());
  noteResultQueued();
}

void Tleechth::RequeueGetGroups() {
  m_queues.SpecialJobs.push(TSpecialJob::getGroups());
}

void Tleechth::clearXoverJobs() {
  m_queues.XoverJobs.clear();
}

// The search will run again from its start, so the jobs made from its earlier matches are thrown
// away first; otherwise those articles would be fetched twice.
void Tleechth::RequeueXPAT() {
  clearXoverJobs();
  m_queues.SpecialJobs.push(m_current.special);
  sync([&] { m_host->ShowXPATRunning(); });
}

// Turns a range back into single article jobs. "100-103" gives jobs 100, 101, 102 and 103, and
// "105" gives one, all carrying the range's first match number. They go to the front of the queue
// in rising order, ahead of work that was waiting behind them.
void Tleechth::RequeueXover() {
  const TXoverTask &t = m_current.xover;
  const int match = t.FirstMatchNumber.toInt();
  std::vector<TXoverJob> jobs;
  const qsizetype dash = t.Range.indexOf(QLatin1Char('-'));
  bool okA = false, okB = false;
  if (dash < 0) {
    const qint64 a = t.Range.trimmed().toInt(&okA);
    if (okA)
      jobs.push_back({t.Group, a, match});
  } else {
    const qint64 a = t.Range.left(dash).trimmed().toLongLong(&okA);
    const qint64 b = t.Range.mid(dash + 1).trimmed().toLongLong(&okB);
    if (okA && okB && b >= a && b - a < MaxRequeuedRange) {
      for (qint64 n = a; n <= b; ++n)
        jobs.push_back({t.Group, n, match});
    }
  }
  // A range that does not read names no article: nothing to fetch again.
  m_queues.XoverJobs.withLock(
      [&](std::deque<TXoverJob> &d) { d.insert(d.begin(), jobs.begin(), jobs.end()); });
  // Lines already received belong to articles that will be fetched again.
  m_overviewLines.clear();
}

void Tleechth::MarkXPATDone() {
  sync([&] { m_host->MarkXPATDone(); });
}

// ---------------------------------------------------------------- start and group

void Tleechth::startTask() {
  switch (m_current.type) {
  case TWorkerTask::Type::Download:
    articleStart(m_current.download.Kind == taskkind::Header);
    break;
  case TWorkerTask::Type::Xover:
    xoverStart();
    break;
  case TWorkerTask::Type::Special:
    if (m_current.special.Kind == taskkind::Xpat)
      xpatStart();
    else
      getGroupsStart();
    break;
  case TWorkerTask::Type::None:
    m_task.clear(); // a task of an unknown kind is not run
    break;
  }
}

// Sends GROUP unless the group is current; fetch runs (posted) when it is.
// Answers false when Client.Group raised.
bool Tleechth::selectGroup(const QString &group, int purpose, std::function<void()> fetch) {
  // True means only that the work goes on: either fetch is posted, or GROUP was sent and groupDone
  // continues when the reply is in. Callers pass a trimmed name, as m_currentGroup is kept
  // trimmed.
  if (group == m_currentGroup) {
    post(std::move(fetch));
    return true;
  }
  Log(true, QStringLiteral("Selecting group ") + group, 0);
  // Kept for groupDone, which chooses the next step by it: 0 article, 3 header, 1 XPAT, 2 XOVER.
  // It has to be set before the request goes out.
  m_groupPurpose = purpose;
  try {
    m_client->Group(group);
  } catch (const NntpException &) {
    return false;
  }
  return true;
}

void Tleechth::groupDone(int errCode) {
  // A copy, because m_current is emptied in some of the branches below.
  const TWorkerTask task = m_current;
  QString group;
  if (task.type == TWorkerTask::Type::Download)
    group = task.download.Groups;
  else if (task.type == TWorkerTask::Type::Xover)
    group = task.xover.Group;
  else if (task.type == TWorkerTask::Type::Special)
    group = task.special.Group;
  if (task.type == TWorkerTask::Type::None)
    return; // the task went away meanwhile (dropped)
  if (errCode == 0) {
    // Remembered so that the next task in the same group goes on without another GROUP.
    m_currentGroup = group.trimmed();
    switch (m_groupPurpose) {
    case 0:
      post([this] { articleFetch(false); });
      break;
    case 3:
      post([this] { articleFetch(true); });
      break;
    case 1:
      post([this] { xpatSearch(); });
      break;
    default:
      post([this] { xoverFetch(); });
      break;
    }
    return;
  }
  Log(true, QStringLiteral("Failed selecting ") + group + QStringLiteral(" group"), 2);
  Log(true, m_client->LastResponse(), 2);
  setTickState(0);
  switch (m_groupPurpose) {
  case 0:
  case 3:
    // 411 is the NNTP reply for a group the server does not have. Asking again would not help, so
    // the part ends as an error and the connection is kept for the next task. With any other code
    // the part is posted as Retry and the connection is dropped.
    if (errCode == 411) {
      PostDownloadResult(TResultStatus::Error);
      m_task.clear();
      m_current = {};
      setTaskType(taskkind::None);
      postTick();
    } else {
      PostDownloadResult(TResultStatus::Retry);
      DropConnection();
    }
    break;
  case 1:
    Log(false, QStringLiteral("XPAT failed!"), 2);
    // The same split for a search: a missing group ends it, while any other failure puts it back
    // in the queue.
    if (errCode == 411) {
      MarkXPATDone();
      m_task.clear();
      m_current = {};
      setTaskType(taskkind::None);
      postTick();
    } else {
      RequeueXPAT();
      DropConnection();
    }
    break;
  default:
    Log(false, QStringLiteral("XOVER failed!"), 2);
    RequeueXover();
    DropConnection();
    break;
  }
}

// ---------------------------------------------------------------- articles and headers

void Tleechth::articleStart(bool header) {
  const TDownloadTask &t = m_current.download;
  // Starts the byte count that PostDownloadResult reports for this part.
  m_client->setRcvdCount(0);
  setTaskType(header ? taskkind::Header : taskkind::Article);
  m_tickCount = 0;
  // States of 4 and above mean a transfer is running, and afterBlock chooses the row's text by
  // them. It has no text for 8, so a header's row changes only at its start and end.
  setTickState(header ? 8 : 4);
  bool ok = false;
  m_partSize = t.PartSize.trimmed().toLongLong(&ok);
  if (!ok || m_partSize <= 0)
    m_partSize = 0;
  auto fetch = [this, header] { articleFetch(header); };
  // Articles are asked for by message id, which needs no selected group, so GROUP is sent only for
  // servers set to want it.
  if (!m_server.SelectGroup) {
    post(fetch);
    return;
  }
  const QString group = t.Groups.trimmed();
  if (group == m_currentGroup)
    Log(true, QStringLiteral("Already in ") + group + QStringLiteral(" group"), 0);
  if (!selectGroup(group, header ? 3 : 0, fetch)) {
    Log(true, QStringLiteral("Failed selecting ") + group + QStringLiteral(" group"), 2);
    setTickState(0);
    // A group name that cannot be sent is refused like one the server lacks.
    PostDownloadResult(TResultStatus::Error);
    DropConnection();
  }
}

void Tleechth::articleFetch(bool header) {
  // This runs as a posted call, or after the group's reply, and the task may have been dropped in
  // between.
  if (m_current.type != TWorkerTask::Type::Download)
    return;
  const TDownloadTask &t = m_current.download;
  // Decided anew for each part: lookForName sets it when the file already exists.
  m_skipFile = false;
  if (header) {
    m_client->OnMessageLine = nullptr;
    m_client->OnMessageRun = nullptr;
    Log(true, QStringLiteral("Header started ") + partOfCount() + QLatin1Char(' ') + t.Name, 0);
    UpdateRow(true, QStringLiteral("Retrieving header [") + partOfCount() + QLatin1Char(']'),
              t.Name, speedText(), QStringLiteral("0"));
  } else {
    m_client->OnMessageLine = [this](QByteArrayView line) { ArticleLineReceived(line); };
    // Past the lines the name is looked for in, the body's plain lines are
    // counted in runs.
    m_client->OnMessageRun = [this](QByteArrayView run) { countBytes(run.size()); };
    // One line more than is searched: lookForName looks at the first 30 lines, and its 31st call
    // is the one that closes the search.
    m_client->EachLineFirst = NameLines + 1;
    Log(true, QStringLiteral("Article started ") + partOfCount() + QLatin1Char(' ') + t.Name, 0);
    UpdateRow(true, QStringLiteral("Downloading Article [") + partOfCount() + QLatin1Char(']'),
              t.Name, speedText(), QStringLiteral("0"));
  }
  // Empties the buffer but keeps its memory for this body.
  m_body.resize(0);
  if (m_partSize > 0) {
    // Some room above the stated size saves growing the buffer when the reply is a little longer.
    // A part of 750000 bytes reserves 750000 + 46875 + 4096 = 800971; no claim reserves more than
    // 8 MiB.
    m_body.reserve(
        qsizetype(std::min<qint64>(m_partSize + m_partSize / 16 + 4096, ArticleReserveLimit)));
    // The larger of twice the size and the size plus 4 MiB. For 750000 bytes that is 4944304, for
    // 10000000 bytes it is 20000000.
    m_client->setReplyLimit(std::max(m_partSize * 2, m_partSize + ArticleReplyFloor));
  } else {
    m_client->setReplyLimit(ArticleReplyLimitUnknownSize);
  }
  markPhase("article-request");
  // These calls only start the request; the end of the reply is handled in articleEnd. The two
  // handlers below are for a request that could not be started.
  try {
    if (header)
      m_client->HeadByID(t.MessageId, &m_body);
    else if (m_server.UseArticle)
      m_client->ArticleByID(t.MessageId, &m_body);
    else
      m_client->BodyByID(t.MessageId, &m_body);
  } catch (const NntpInvalidArgument &) {
    // A message id that cannot be sent: no server has it.
    Log(true, QStringLiteral("Error ") + partOfCount() + QLatin1Char(' ') + t.Name, 2);
    Log(true, QStringLiteral("Response: invalid message id"), 2);
    PostDownloadResult(TResultStatus::Error);
    endTask();
  } catch (const NntpException &) {
    // Here the fault lies with the connection and not the article, so the part may be tried again
    // and the connection is given up.
    Log(true, QStringLiteral("Retry ") + partOfCount() + QLatin1Char(' ') + t.Name, 1);
    setTickState(0);
    PostDownloadResult(TResultStatus::Retry);
    DropConnection();
  }
}

void Tleechth::countLine(qsizetype length) {
  // The 2 stands for the CR LF that ends a line and is not part of the view. Runs go to countBytes
  // with their size as it is.
  countBytes(qint64(length) + 2);
}

// One amount goes to three counters with different lives: until the next speed sample, for the
// whole task's percentage, and until afterBlock adds it to the shared count. Arriving data also
// sets the tick count back to 0.
void Tleechth::countBytes(qint64 n) {
  m_tickCount = 0;
  m_bytesSinceSample += n;
  m_taskBytes += n;
  m_bytesForTick += n;
}

// After each received block: the shared byte count, a speed sample and the
// row, once per block rather than once per line.
void Tleechth::afterBlock() {
  // Done before the state is tested, so counted bytes reach the shared total even when no transfer
  // state is set any more.
  if (m_bytesForTick > 0) {
    m_queues.BytesSinceTick.add(m_bytesForTick);
    m_bytesForTick = 0;
  }
  if (m_tickState < 4)
    return;
  // The bytes stay and add up until SampleSpeed has taken them.
  if (SampleSpeed(m_bytesSinceSample))
    m_bytesSinceSample = 0;
  if (m_tickState == 4) {
    // A part size that is not a number shows no progress; the transfer goes on.
    if (m_partSize > 0) {
      // Half the part size is added to round to the nearest percent: 5000 of 750000 bytes gives
      // (500000 + 375000) / 750000 = 1. Capped at 100, because the bytes received can exceed the
      // stated size.
      m_articlePercent =
          int(std::min<qint64>(100, (m_taskBytes * 100 + m_partSize / 2) / m_partSize));
      UpdateRow(false, std::nullopt, std::nullopt, speedText(), QString::number(m_articlePercent));
    } else {
      UpdateRow(false, std::nullopt, std::nullopt, speedText(), QStringLiteral("-1"));
    }
  } else if (m_tickState == 5) {
    UpdateRow(false, std::nullopt, QString::number(m_groupLines.size()) + QStringLiteral(" groups"),
              speedText(), QStringLiteral("-1"));
  } else if (m_tickState == 6) {
    UpdateRow(false, std::nullopt, QString::number(m_matchCount) + QStringLiteral(" msgs found"),
              speedText(), QStringLiteral("-1"));
  } else if (m_tickState == 7) {
    UpdateRow(false, std::nullopt, std::nullopt, speedText(), QStringLiteral("-1"));
  }
}

void Tleechth::ArticleLineReceived(QByteArrayView line) {
  countLine(line.size());
  if (!m_nameFound)
    lookForName(line);
}

void Tleechth::lookForName(QByteArrayView line) {
  // Empty lines count towards the limit too, as the counter moves before they are skipped.
  if (++m_nameLines > NameLines) {
    m_nameFound = true;
    return;
  }
  if (line.isEmpty())
    return;
  QString name;
  bool realHeader = false;
  // In a yEnc header the name is the last field and may contain blanks, so everything after
  // "name=" is taken: "=ybegin line=128 size=5000 name=my file.rar" gives "my file.rar".
  if (line.startsWith("=ybegin")) {
    const qsizetype at = line.indexOf("name=");
    if (at >= 0) {
      name = protocolText(line.sliced(at + 5));
      realHeader = true;
    }
  } else if (line.startsWith("begin")) {
    // A UU header is "begin", a three-digit mode and the name. For "begin 644 photo.jpg" the text
    // from the sixth character on is "644 photo.jpg", and four more are cut to leave "photo.jpg".
    const QByteArrayView text = line.size() > 6 ? line.sliced(6) : QByteArrayView();
    if (text.size() > 5 && std::isdigit(uchar(text[0])) && std::isdigit(uchar(text[1])) &&
        std::isdigit(uchar(text[2])) && text[3] == ' ') {
      name = protocolText(text.sliced(4));
      realHeader = true;
    } else {
      // Without a mode the text is shown in the row as a name, but realHeader stays false and the
      // file on disk is not looked at.
      name = protocolText(text);
    }
  }
  if (name.isEmpty())
    return;
  m_articleFileName = name;
  UpdateRow(true, std::nullopt, name);
  // Only a real yEnc or UU header may remove a file from the queue; a text
  // line that merely starts with "begin" does not.
  if (m_skipFileIfExists && realHeader) {
    // The disk is searched for the name as SafeFileName returns it, while the row and the log show
    // it as the article gave it.
    const QString bare = SafeFileName(name);
    const QString existing = m_current.download.DownloadDir + QLatin1Char('/') + bare;
    // A file this download's decoder wrote itself (stopped before the queue
    // heard of it) is not someone else's: its decoder takes it up.
    if (!bare.isEmpty() && QFileInfo::exists(existing) && !IsOwnOutput(partFolder(), existing)) {
      Log(true,
          m_current.download.DownloadDir + QLatin1Char('/') + name +
              QStringLiteral(" already exists."),
          1);
      Log(true, QStringLiteral("Skipping file."), 1);
      // Taken for this download's file, but it was there before (the
      // user's or another collection's): no clean-up deletes it.
      KeepFile(m_current.download.DownloadDir + QLatin1Char('/') + bare);
      // The transfer is not cut off. When it ends, articleEnd stores nothing for this part and
      // still reports it as Done.
      m_skipFile = true;
      const QString fileId = m_current.download.FileId;
      sync([&] { m_host->SkipExistingFile(fileId); });
    }
  }
  m_nameFound = true;
}

void Tleechth::storeBody() {
  const TDownloadTask &t = m_current.download;
  // Both texts become part of a path below TempDir, so they are checked before any folder is made.
  // Every failure in this method is thrown, and articleEnd decides what becomes of the part.
  if (!isPlainComponent(t.FileId) || !isPlainComponent(t.PartNumber) || t.TempDir.isEmpty())
    throw std::runtime_error("invalid part file name");
  bool ok = false;
  int part = t.PartNumber.toInt(&ok);
  if (!ok)
    part = 1;
  // The cache keeps the buffer itself: without the room reserved for a
  // larger body (a shrink in place, not a copy).
  if (m_cache && m_body.capacity() - m_body.size() > 64 * 1024)
    m_body.squeeze();
  // The cache takes its own lock; no part file is written under it.
  // Admitted, m_body is the room of a body the cache let go, or empty.
  if (m_cache && m_cache->Admit(t.TempDir, t.FileId, part, m_body, m_articleCacheSize))
    return;
  const QString folder = partFolder();
  // The folder of the previous part is taken to be there still, which saves a mkpath for each
  // further part of the same file.
  const bool madeBefore = folder == m_madeFolder;
  if (!madeBefore && !QDir().mkpath(folder))
    throw std::runtime_error("cannot create the part folder");
  m_madeFolder = folder;
  // A part lost to a crash is fetched again: no wait for the disk here.
  // The folder made for an earlier part may have gone meanwhile (the file's
  // parts were cleaned up): it is made again once.
  if (!replaceScratchFile(partFilePath(), m_body) &&
      (!madeBefore || !QDir().mkpath(folder) || !replaceScratchFile(partFilePath(), m_body))) {
    // Forgotten so that the next part makes the folder again; articleEnd removes it after a
    // failure when it is empty.
    m_madeFolder.clear();
    throw std::runtime_error("cannot write the part file");
  }
  markPhase("part-file-written");
  // Emptied only after the file is written: on a failure articleEnd still needs the body's size to
  // tell whether the disk is full.
  m_body.resize(0);
}

void Tleechth::articleEnd(bool header, int errCode) {
  if (m_current.type != TWorkerTask::Type::Download)
    return;
  // Taken off first, so that lines of a later reply are not counted or searched as part of this
  // article.
  m_client->OnMessageLine = nullptr;
  m_client->OnMessageRun = nullptr;
  const TDownloadTask t = m_current.download;
  const int status = m_client->StatusCode();
  if (errCode != 0 || status == 0) {
    // 423 and 430 are the NNTP replies for an article the server does not have. These and 499 end
    // the part as an error on a connection that stays open. Any other failure, such as a status of
    // 0, becomes a Retry and drops the connection.
    if (status == 423 || status == 430 || status == 499) {
      Log(true, QStringLiteral("Error ") + partOfCount() + QLatin1Char(' ') + t.Name, 2);
      Log(true, QStringLiteral("Response: ") + m_client->LastResponse(), 2);
      UpdateRow(true,
                m_client->LastResponse() + QStringLiteral(" [") + partOfCount() + QLatin1Char(']'),
                t.Name);
      PostDownloadResult(TResultStatus::Error);
    } else {
      Log(true, QStringLiteral("Retry ") + partOfCount() + QLatin1Char(' ') + t.Name, 1);
      Log(true, QStringLiteral("Response: ") + m_client->LastResponse(), 1);
      setTickState(0);
      PostDownloadResult(TResultStatus::Retry);
      DropConnection();
    }
    endTask();
    return;
  }
  if (header) {
    Log(true,
        QStringLiteral("Header finished ") + partOfCount() + QLatin1Char(' ') + m_articleFileName,
        0);
    UpdateRow(true, QStringLiteral("Header finished [") + partOfCount() + QLatin1Char(']'),
              std::nullopt, speedText(), QStringLiteral("100"));
    // Has to be filled before the result is posted, which copies it, and is cleared afterwards so
    // that no later result carries it.
    m_headerText = protocolText(m_body);
    // Gives the memory back, unlike resize(0).
    m_body = QByteArray();
    PostDownloadResult(TResultStatus::Done);
    m_headerText.clear();
    endTask();
    return;
  }
  Log(true,
      QStringLiteral("Article finished ") + partOfCount() + QLatin1Char(' ') + m_articleFileName,
      0);
  markPhase("article-received");
  UpdateRow(true, QStringLiteral("Article finished [") + partOfCount() + QLatin1Char(']'),
            std::nullopt, speedText(), QStringLiteral("100"));
  m_articleFileName = partFilePath();
  bool stored = true;
  // A skipped part leaves stored at true and so counts as done.
  if (!m_skipFile) {
    try {
      storeBody();
    } catch (const std::exception &) {
      stored = false;
    }
  }
  if (stored) {
    PostDownloadResult(TResultStatus::Done);
  } else {
    // Removes what a broken write may have left. rmdir takes only an empty folder, so other parts
    // of the same file keep theirs.
    QFile::remove(partFilePath());
    QDir().rmdir(partFolder());
    Log(true, QStringLiteral("Retry ") + partOfCount() + QLatin1Char(' ') + t.Name, 1);
    // A full disk is no fault of the segment: it goes back uncounted while
    // downloading pauses. Any other write failure counts, so it ends.
    const QStorageInfo storage(t.TempDir);
    const bool diskFull = storage.isValid() && storage.bytesAvailable() < m_body.size();
    // sync waits until the main thread has run the pause, so the part is not handed back before
    // it.
    if (diskFull)
      sync([&] { m_host->PauseForDiskSpace(); });
    setTickState(0);
    PostDownloadResult(diskFull ? TResultStatus::GiveBack : TResultStatus::Retry);
    DropConnection();
  }
  endTask();
}

// ---------------------------------------------------------------- newsgroup list

void Tleechth::getGroupsStart() {
  m_client->setRcvdCount(0);
  setTickState(5);
  setTaskType(taskkind::GetGroups);
  // The list comes one name a line, long after this method has returned; the lines gather here
  // until listDone hands them over together.
  m_client->OnMessageLine = [this](QByteArrayView line) {
    countLine(line.size());
    m_groupLines.append(protocolText(line));
  };
  UpdateRow(true, QStringLiteral("Fetching group list"), QStringLiteral("0 groups"), speedText(),
            QStringLiteral("-1"));
  Log(true, QStringLiteral("GetGroups started"), 0);
  m_groupLines.clear();
  if (m_client->State() == TNntpState::nntpReady) {
    try {
      m_client->List(nullptr);
      return;
    } catch (const NntpException &) {
    }
  }
  // Reached both when the client is not ready and when List threw. The job goes back to the queue,
  // and what was gathered is dropped.
  Log(false, QStringLiteral("GetGroups failed - nntp connection not ready!"), 2);
  RequeueGetGroups();
  DropConnection();
  setTickState(0);
  m_groupLines.clear();
}

void Tleechth::listDone(int errCode) {
  m_client->OnMessageLine = nullptr;
  setTickState(0);
  const int status = m_client->StatusCode();
  // An error code equal to the reply status, within 400 to 599, means the server itself answered
  // no. Other errors, such as a lost connection, put the job back below and drop the connection.
  if (errCode != 0 && errCode == status && status >= 400 && status < 600) {
    // The server refused the list: asking again would only be refused again.
    QString why = m_client->LastResponse().trimmed();
    // Makes sure the text starts with the code, without showing it twice: "Access denied" with 502
    // becomes "502 Access denied", while "502 Access denied" stays.
    if (!why.startsWith(QString::number(status))) {
      why = QString::number(status) + QLatin1Char(' ') + why;
    }
    Log(false, QStringLiteral("GetGroups failed ") + why, 2);
    m_groupLines.clear();
    m_queues.FinishList.push(TDownloadResult::getGroupsRefused(why));
    noteResultQueued();
    endTask();
    return;
  }
  if (errCode != 0) {
    Log(false, QStringLiteral("GetGroups failed"), 2);
    RequeueGetGroups();
    DropConnection();
    m_groupLines.clear();
    return;
  }
  const QString n = QString::number(m_groupLines.size());
  Log(true, QStringLiteral("GetGroups finished - ") + n + QStringLiteral(" groups"), 0);
  UpdateRow(true, QStringLiteral("Finished fetching group list"), n + QStringLiteral(" groups"),
            speedText(), QStringLiteral("-1"));
  // The new list replaces the old one as a whole under the lock, and before the result that
  // announces it is queued.
  m_queues.GroupListLines.withLock(
      [&](std::deque<QString> &d) { d.assign(m_groupLines.begin(), m_groupLines.end()); });
  PostGetGroupsResult();
  m_groupLines.clear();
  m_task.clear();
  m_current = {};
  setTaskType(taskkind::None);
  postTick();
}

// ---------------------------------------------------------------- XPAT

void Tleechth::xpatStart() {
  m_client->setRcvdCount(0);
  m_tickCount = 0;
  // Jobs left from an earlier search would mix with this one's matches.
  clearXoverJobs();
  m_matchCount = 0;
  setTickState(6);
  setTaskType(taskkind::Xpat);
  const QString group = m_current.special.Group.trimmed();
  if (group == m_currentGroup)
    Log(true, QStringLiteral("Already in ") + group + QStringLiteral(" group"), 0);
  if (!selectGroup(group, 1, [this] { xpatSearch(); })) {
    Log(false, QStringLiteral("Failed selecting ") + group + QStringLiteral(" group"), 2);
    Log(false, QStringLiteral("XPAT failed!"), 2);
    setTickState(0);
    // A group name that could not be sent ends the search instead of putting it back.
    MarkXPATDone();
    DropConnection();
  }
}

void Tleechth::xpatSearch() {
  if (m_current.type != TWorkerTask::Type::Special)
    return;
  const TSpecialJob job = m_current.special;
  const QString g = job.Group.trimmed();
  m_tickCount = 0;
  // The group is captured by value because lines arrive after this method has returned. Each line
  // starts with the article number: "3021 Some subject" as the fifth match queues article 3021
  // with match number 5.
  m_client->OnMessageLine = [this, g](QByteArrayView line) {
    countLine(line.size());
    ++m_matchCount;
    const qsizetype blank = line.indexOf(' ');
    // An article number as the client holds it (32-bit); a line without one
    // counts as a match but names nothing to fetch.
    bool ok = false;
    const qint32 number = blank < 0 ? 0 : protocolText(line.first(blank)).toInt(&ok);
    // The job and the total change under one lock, so a reader that holds it sees a total that
    // fits the jobs.
    m_queues.XoverJobs.withLock([&](std::deque<TXoverJob> &d) {
      if (ok)
        d.push_back({g, number, m_matchCount});
      m_queues.XPATMatchTotal = m_matchCount;
    });
  };
  UpdateRow(true, QStringLiteral("XPAT searching ") + g, QStringLiteral("0 msgs found"),
            speedText(), QStringLiteral("-1"));
  const qint64 first = m_client->ArticleFirst();
  const qint64 last = m_client->ArticleLast();
  Log(true,
      QStringLiteral("Group ") + g + QStringLiteral(" selected - Low ") + QString::number(first) +
          QStringLiteral(" - High ") + QString::number(last) + QStringLiteral(" - Count ") +
          QString::number(m_client->ArticleEstimated()),
      0);
  sync([&] { m_host->AdvanceXPATFrom(last); });
  QString range;
  bool ok = false;
  const qint64 lastCount = job.LastCount.trimmed().toLongLong(&ok);
  // A count of newest articles goes before a first article, and with neither the whole group is
  // searched. With articles 1000 to 5000, a LastCount of 200 gives start 5000 - 200 + 1 = 4801 and
  // "4801-5000". A count of 9000 would start below the group, so it becomes "1000-5000".
  if (!job.LastCount.isEmpty() && ok) {
    const qint64 start = last - lastCount + 1;
    range = start < first ? QString::number(first) + QLatin1Char('-') + QString::number(last)
                          : QString::number(start) + QLatin1Char('-') + QString::number(last);
  } else if (!job.FromArticle.isEmpty()) {
    range = job.FromArticle.trimmed() + QLatin1Char('-') + QString::number(last);
  } else {
    range = QString::number(first) + QLatin1Char('-') + QString::number(last);
  }
  Log(true, QStringLiteral("XPAT started"), 0);
  try {
    m_client->XPAT(nullptr, job.Header, range, job.Pattern);
  } catch (const NntpException &) {
    setTickState(0);
    Log(false, QStringLiteral("XPAT failed ") + QString::number(m_client->StatusCode()), 2);
    // A search that could not be sent has lost nothing and goes back to the queue; one that fails
    // later is marked done in xpatEnd.
    RequeueXPAT();
    DropConnection();
  }
}

void Tleechth::xpatEnd(int errCode) {
  m_client->OnMessageLine = nullptr;
  m_tickCount = 0;
  setTickState(0);
  const QString g = m_current.special.Group.trimmed();
  if (errCode != 0 || m_client->StatusCode() == 0) {
    Log(false, QStringLiteral("XPAT failed ") + QString::number(m_client->StatusCode()), 2);
    UpdateRow(true, QStringLiteral("XPAT failed in ") + g, QString::number(m_client->StatusCode()),
              speedText(), QStringLiteral("-1"));
    // Marked done, not put back: jobs for the matches found so far stay in XoverJobs.
    MarkXPATDone();
    DropConnection();
    return;
  }
  Log(true,
      QStringLiteral("XPAT finished - ") + QString::number(m_matchCount) + QStringLiteral(" msgs"),
      0);
  UpdateRow(true, QStringLiteral("XPAT finished in ") + g,
            QString::number(m_matchCount) + QStringLiteral(" msgs found"), speedText(),
            QStringLiteral("-1"));
  MarkXPATDone();
  endTask();
}

// ---------------------------------------------------------------- XOVER

void Tleechth::xoverStart() {
  m_tickCount = 0;
  // This start method sets no task type; state 7 is what tells afterBlock that overview lines are
  // coming.
  setTickState(7);
  m_overviewLines.clear();
  const QString group = m_current.xover.Group.trimmed();
  if (!selectGroup(group, 2, [this] { xoverFetch(); })) {
    Log(false, QStringLiteral("Failed selecting ") + group + QStringLiteral(" group"), 2);
    Log(false, QStringLiteral("XOVER failed!"), 2);
    setTickState(0);
    // Needs the range in m_current, so it comes before the connection is dropped.
    RequeueXover();
    DropConnection();
  }
}

void Tleechth::xoverFetch() {
  if (m_current.type != TWorkerTask::Type::Xover)
    return;
  m_tickCount = 0;
  // Lines are held in the worker until xoverEnd, and reach the shared queue only when the reply
  // ended well.
  m_client->OnMessageLine = [this](QByteArrayView line) {
    countLine(line.size());
    m_overviewLines.append(protocolText(line));
  };
  try {
    m_client->XOver(m_current.xover.Range, nullptr);
  } catch (const NntpException &) {
    RequeueXover();
    setTickState(0);
    DropConnection();
  }
}

void Tleechth::xoverEnd(int errCode) {
  m_client->OnMessageLine = nullptr;
  m_tickCount = 0;
  setTickState(0);
  if (errCode != 0 || m_client->StatusCode() == 0) {
    UpdateRow(true, QStringLiteral("XOVER failed"), QString::number(m_client->StatusCode()),
              speedText(), QStringLiteral("-1"));
    Log(false, QStringLiteral("XOVER failed"), 2);
    // Half a reply is not handed on, so XoverResults gets lines from complete replies only.
    m_overviewLines.clear();
    DropConnection();
    return;
  }
  // Copied because it is still needed for the results and the row, while m_current is emptied at
  // the end.
  const TXoverTask t = m_current.xover;
  std::vector<TXoverResult> results;
  results.reserve(size_t(m_overviewLines.size()));
  for (const QString &line : std::as_const(m_overviewLines))
    results.push_back({line, t.Group});
  // All lines of the range go over in one call, each with its group, since the overview text alone
  // is stored without it.
  m_queues.XoverResults.pushAll(std::move(results));
  m_overviewLines.clear();
  UpdateRow(true, QStringLiteral("XOVER"), t.FirstMatchNumber + QLatin1Char('/') + t.MatchTotal,
            speedText(), QStringLiteral("-1"));
  // The state is already 0 and no task type was set at the start, so clearing the task and asking
  // for a tick is enough here.
  m_task.clear();
  m_current = {};
  postTick();
}
