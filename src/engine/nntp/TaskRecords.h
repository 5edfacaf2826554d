#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The string groups that travel between the task hand-out, the download
// workers and the result processing through the shared job lists. Each record
// knows its size and converts to and from its group of strings; fromStrings
// reads the group starting at offset and answers nothing when the list is too
// short or the kind does not match.

namespace taskkind {
inline const QString Article = QStringLiteral("MSGID");
inline const QString Header = QStringLiteral("HEAD");
inline const QString Xover = QStringLiteral("XOVER");
inline const QString Xpat = QStringLiteral("XPAT");
inline const QString GetGroups = QStringLiteral("GetGroups");
inline const QString None = QStringLiteral("NIL"); // slot task type while idle
} // namespace taskkind

namespace resultstatus {
inline const QString Done = QStringLiteral("Done");
inline const QString Retry = QStringLiteral("Retry"); // the transfer failed: counted
// The worker gave the segment back unfetched (paused, disabled, shutting down,
// no connection, a full disk): not counted against it.
inline const QString GiveBack = QStringLiteral("GiveBack");
inline const QString Error = QStringLiteral("Error");
inline const QString GetGroups = QStringLiteral("GetGroups");
} // namespace resultstatus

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
  static constexpr int Size = 3;
  QString Group;
  QString ArticleNumber;
  QString MatchNumber;

  QStringList toStrings() const;
  static std::optional<TXoverJob> fromStrings(const QStringList &s, qsizetype offset = 0);
  bool operator==(const TXoverJob &) const = default;
};

// The outcome of a segment, or the end of a newsgroup list fetch.
struct TDownloadResult {
  static constexpr int Size = 7;
  QString MessageId;
  QString FileId;
  QString PartNumber;
  QString TempDirOrText; // "HEAD": the header text; "MSGID": the task's temp folder
  QString Status;        // resultstatus
  QString Bytes;         // decimal, may be empty
  QString CollectionId;

  QStringList toStrings() const;
  static std::optional<TDownloadResult> fromStrings(const QStringList &s, qsizetype offset = 0);
  static TDownloadResult getGroups() { return {{}, {}, {}, {}, resultstatus::GetGroups, {}, {}}; }
  bool operator==(const TDownloadResult &) const = default;
};

// One overview line of an XOVER answer.
struct TXoverResult {
  static constexpr int Size = 2;
  QString OverviewLine;
  QString Group;

  QStringList toStrings() const;
  static std::optional<TXoverResult> fromStrings(const QStringList &s, qsizetype offset = 0);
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
