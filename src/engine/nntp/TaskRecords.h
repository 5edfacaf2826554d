#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The tasks the hand-out gives a download worker travel as a group of
// strings; each task record knows its size and converts to and from its
// group, and fromStrings reads the group starting at offset and answers
// nothing when the list is too short or the kind does not match. The jobs and
// results in the download queues (DownloadQueues) are typed records.

namespace taskkind {
inline const QString Article = QStringLiteral("MSGID");
inline const QString Header = QStringLiteral("HEAD");
inline const QString Xover = QStringLiteral("XOVER");
inline const QString Xpat = QStringLiteral("XPAT");
inline const QString GetGroups = QStringLiteral("GetGroups");
inline const QString None = QStringLiteral("NIL"); // slot task type while idle
} // namespace taskkind

// How a worker's task ended.
enum class TResultStatus {
  Done,
  Retry, // the transfer failed: counted
  // The worker gave the segment back unfetched (paused, disabled, shutting
  // down, no connection, a full disk): not counted against it.
  GiveBack,
  Error,
  GetGroups, // the newsgroup list is in GroupListLines
};

// One segment of a queued file, handed to a worker ("MSGID" or "HEAD").
struct TDownloadTask {
  static constexpr int Size = 11;
  QString Kind;
  QString MessageId;
  QString PartSize;   // expected bytes, decimal
  QString Name;       // the file's subject
  QString PartNumber; // 1-based, decimal
  QString PartCount;
  QString DownloadDir;
  QString FileId;
  QString Groups;
  QString TempDir;
  QString CollectionId;

  QStringList toStrings() const;
  static std::optional<TDownloadTask> fromStrings(const QStringList &s, qsizetype offset = 0);
  bool operator==(const TDownloadTask &) const = default;
};

// Up to 100 consecutive article numbers of an XPAT search's matches.
struct TXoverTask {
  static constexpr int Size = 5;
  QString Kind = taskkind::Xover;
  QString Group;
  QString Range; // "a" or "a-b"
  QString FirstMatchNumber;
  QString MatchTotal;

  QStringList toStrings() const;
  static std::optional<TXoverTask> fromStrings(const QStringList &s, qsizetype offset = 0);
  bool operator==(const TXoverTask &) const = default;
};

// A job of the search tabs: "XPAT" or "GetGroups".
struct TSpecialJob {
  static constexpr int Size = 6;
  QString Kind;
  QString Group;
  QString Pattern;
  QString Header; // "subject" or "from"
  QString LastCount;
  QString FromArticle;

  QStringList toStrings() const;
  static std::optional<TSpecialJob> fromStrings(const QStringList &s, qsizetype offset = 0);
  static TSpecialJob getGroups() { return {taskkind::GetGroups, {}, {}, {}, {}, {}}; }
  bool operator==(const TSpecialJob &) const = default;
};

// One XPAT match waiting for its overview line.
struct TXoverJob {
  QString Group;
  qint64 ArticleNumber = 0;
  int MatchNumber = 0; // from 1, in the order of the search's answer
  bool operator==(const TXoverJob &) const = default;
};

// The outcome of a segment, or the end of a newsgroup list fetch.
struct TDownloadResult {
  QString MessageId;
  QString FileId;
  int PartNumber = 0;    // from 1
  QString TempDirOrText; // "HEAD": the header text; "MSGID": the task's temp folder
  TResultStatus Status = TResultStatus::Done;
  qint64 Bytes = 0; // received for the task
  QString CollectionId;

  static TDownloadResult getGroups() {
    TDownloadResult r;
    r.Status = TResultStatus::GetGroups;
    return r;
  }
  // The server refused the list; TempDirOrText holds its answer.
  static TDownloadResult getGroupsRefused(const QString &answer) {
    TDownloadResult r = getGroups();
    r.TempDirOrText = answer;
    return r;
  }
  bool operator==(const TDownloadResult &) const = default;
};

// One overview line of an XOVER answer.
struct TXoverResult {
  QString OverviewLine;
  QString Group;
  bool operator==(const TXoverResult &) const = default;
};

// A task list as GTask fills it: one of the three task records, or nothing.
struct TWorkerTask {
  enum class Type { None, Download, Xover, Special };
  static TWorkerTask fromStrings(const QStringList &s);
  Type type = Type::None;
  TDownloadTask download;
  TXoverTask xover;
  TSpecialJob special;
};
