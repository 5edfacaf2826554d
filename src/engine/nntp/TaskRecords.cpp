/*
 * Turns the three kinds of worker task into flat string lists and back. Each list starts with the
 * kind, and toStrings and fromStrings share one field order, which is also the order of the
 * struct's members because the records are built by position. TWorkerTask::fromStrings tries the
 * records in turn to find out which task a list holds.
 */
#include "engine/nntp/TaskRecords.h"

namespace {

bool fits(const QStringList &s, qsizetype offset, int size) {
  // Compares by subtraction, so a huge offset cannot overflow a sum. With 11 strings and size 11,
  // offset 0 fits and offset 1 leaves 10 and does not.
  return offset >= 0 && s.size() - offset >= size;
}

} // namespace

QStringList TDownloadTask::toStrings() const {
  return {Kind,        MessageId, PartSize, Name,    PartNumber,  PartCount,
          DownloadDir, FileId,    Groups,   TempDir, CollectionId};
}

std::optional<TDownloadTask> TDownloadTask::fromStrings(const QStringList &s, qsizetype o) {
  if (!fits(s, o, Size) || (s[o] != taskkind::Article && s[o] != taskkind::Header))
    return std::nullopt;
  return TDownloadTask{s[o],     s[o + 1], s[o + 2], s[o + 3], s[o + 4], s[o + 5],
                       s[o + 6], s[o + 7], s[o + 8], s[o + 9], s[o + 10]};
}

QStringList TXoverTask::toStrings() const {
  return {Kind, Group, Range, FirstMatchNumber, MatchTotal};
}

std::optional<TXoverTask> TXoverTask::fromStrings(const QStringList &s, qsizetype o) {
  if (!fits(s, o, Size) || s[o] != taskkind::Xover)
    return std::nullopt;
  return TXoverTask{s[o], s[o + 1], s[o + 2], s[o + 3], s[o + 4]};
}

QStringList TSpecialJob::toStrings() const {
  return {Kind, Group, Pattern, Header, LastCount, FromArticle};
}

std::optional<TSpecialJob> TSpecialJob::fromStrings(const QStringList &s, qsizetype o) {
  if (!fits(s, o, Size) || (s[o] != taskkind::Xpat && s[o] != taskkind::GetGroups))
    return std::nullopt;
  return TSpecialJob{s[o], s[o + 1], s[o + 2], s[o + 3], s[o + 4], s[o + 5]};
}

TWorkerTask TWorkerTask::fromStrings(const QStringList &s) {
  TWorkerTask t;
  if (s.isEmpty())
    return t;
  // The list must be exactly one record long: 12 strings starting with MSGID give Type::None. No
  // kind belongs to two records, so the order of the tries does not matter.
  if (auto d = TDownloadTask::fromStrings(s); d && s.size() == TDownloadTask::Size) {
    t.type = Type::Download;
    t.download = *d;
  } else if (auto x = TXoverTask::fromStrings(s); x && s.size() == TXoverTask::Size) {
    t.type = Type::Xover;
    t.xover = *x;
  } else if (auto j = TSpecialJob::fromStrings(s); j && s.size() == TSpecialJob::Size) {
    t.type = Type::Special;
    t.special = *j;
  }
  return t;
}
