/*
 * Collects overview lines into one row per post and keeps those rows in step with the download
 * queue. A line taken by updatexpatlist is checked, matched to a row by the hash of its subject,
 * and entered in the slot of its part; a new row is then linked to the queue, which reports later
 * changes through UpdateXPATNodeStatus. m_rows owns the records, while m_byKey, m_rowIndex, the
 * queue's XPATIndex and the queued files hold raw pointers to them. Rows are only appended or all
 * removed together, which keeps the positions in m_rowIndex valid.
 */
#include "newsgroups/XpatResultModel.h"

#include "engine/nntp/TaskRecords.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTime.h"
#include "engine/queue/TDownlist.h"
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"
#include "foundation/JobQueue.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Options.h"
#include "foundation/SubjectUtils.h"

// The titles must stay in the order of the Column enum, as headerData uses the section as index.
XpatResultModel::XpatResultModel(QueueModel *queue, const TOptions &options, QObject *parent)
    : QAbstractTableModel(parent), m_queue(queue),
      m_options(options), m_headers{QStringLiteral("Subject"), QStringLiteral("Size"),
                                    QStringLiteral("Parts"),   QStringLiteral("Age"),
                                    QStringLiteral("Group"),   QStringLiteral("Poster"),
                                    QStringLiteral("Status")} {}

// The queue holds raw pointers to the rows, so it must still exist here for clear() to take them
// back.
XpatResultModel::~XpatResultModel() {
  clear();
}

const Clock &XpatResultModel::clock() const {
  return m_queue ? m_queue->clock() : Clock::system();
}

int XpatResultModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

int XpatResultModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

// Gives -1 for a pointer that is not in the list. The pointer is only looked up, not followed.
int XpatResultModel::rowOf(const TXPATResultData *row) const {
  return m_rowIndex.value(row, -1);
}

// The order of the tests is the order of precedence: a row both downloaded before and incomplete
// shows the downloaded text. At 40 percent the text is "40%", with the decoding word in front
// while Finished is set.
QString XpatResultModel::StatusText(const TXPATResultData &r) {
  if (r.Percent >= 0) {
    const QString percent = QString::number(r.Percent) + QLatin1Char('%');
    return r.Finished ? LangText(LangConst::str_decoding) + QLatin1Char(' ') + percent : percent;
  }
  if (r.Finished) {
    return LangText(LangConst::str_decoding);
  }
  if (r.InQueue) {
    return LangText(LangConst::str_queued);
  }
  if (r.DownloadedBefore) {
    return LangText(LangConst::str_downloaded);
  }
  if (r.Incomplete) {
    return LangText(LangConst::str_incomplete);
  }
  return LangText(LangConst::str_ok);
}

QVariant XpatResultModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(m_rows.size())) {
    return {};
  }
  const TXPATResultData &r = *m_rows[size_t(index.row())];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
    case SubjectColumn:
      return r.Subject;
    case SizeColumn:
      return r.SizeText;
    case PartsColumn:
      return r.FoundText;
    case AgeColumn:
      return r.AgeText;
    case GroupColumn:
      return r.Group;
    case PosterColumn:
      return r.Poster;
    case StatusColumn:
      return StatusText(r);
    default:
      return {};
    }
  }
  if (role == Qt::TextAlignmentRole) {
    switch (index.column()) {
    case SizeColumn:
    case AgeColumn:
      return int(Qt::AlignRight | Qt::AlignVCenter);
    case PartsColumn:
    case StatusColumn:
      return int(Qt::AlignCenter);
    default:
      return {};
    }
  }
  return {};
}

QVariant XpatResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < ColumnCount) {
    return m_headers.at(section);
  }
  return {};
}

bool XpatResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role) {
  if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
      section < 0 || section >= ColumnCount) {
    return false;
  }
  m_headers[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

// Appends a row with one empty slot per part. The list, both hashes and the insert signals have to
// change together, or rowOf would give wrong positions.
TXPATResultData *XpatResultModel::newRow(const QString &subject, int total, const QString &key,
                                         const QString &group) {
  auto row = std::make_unique<TXPATResultData>();
  row->Subject = subject;
  row->Key = key;
  row->Group = group;
  // "My File" with 12 parts is keyed by "my file12", so posts differing only in case share an item
  // key although they have separate rows.
  row->ItemKey = TDownlist::ItemKey(subject.toLower() + QString::number(total));
  row->MessageIds = QList<QByteArray>(total);
  row->HaveFlags = QList<bool>(total, false);
  row->PartSizes = QList<qint64>(total, 1);
  TXPATResultData *raw = row.get();
  const int at = int(m_rows.size());
  beginInsertRows({}, at, at);
  m_rows.push_back(std::move(row));
  m_byKey.insert(key, raw);
  m_rowIndex.insert(raw, at);
  endInsertRows();
  return raw;
}

// Expects a row already entered by newRow, because UpdateXPATNodeStatus ignores rows it cannot
// find. The history counts only while DownloadHistoryDays is above 0.
void XpatResultModel::linkToQueue(TXPATResultData *row) {
  if (!m_queue) {
    return;
  }
  if (m_options.DownloadHistoryDays > 0) {
    row->DownloadedBefore = m_queue->HistoryIndex.Exists(row->ItemKey);
  }
  m_queue->XPATIndex.Add(row->ItemKey, row);
  const TQueuelist::TQueueNode *queued = m_queue->QueueIndex.Find(row->ItemKey);
  if (queued && !queued->Nodes.isEmpty()) {
    // Every queued file of this key gets the link, but only the first one supplies the row's
    // initial status.
    for (QueueTreeNode *file : queued->Nodes) {
      file->XPATNode = row;
    }
    UpdateXPATNodeStatus(queued->Nodes.first(), row, true, false, false);
  }
}

// All checks come before the first change to a row, so a failing line leaves the list as it was.
bool XpatResultModel::addOverviewLine(const QString &line, const QString &group, QString *error) {
  const QStringList fields = line.split(QLatin1Char('\t'));
  auto fail = [&](const QString &why) {
    if (error) {
      *error = why;
    }
    return false;
  };
  // Seven fields are the minimum because the byte count is field 6, counted from 0.
  if (fields.size() < 7) {
    return fail(QStringLiteral("an overview line of %1 fields").arg(fields.size()));
  }
  bool ok = false;
  const qint64 bytes = fields.at(6).trimmed().toLongLong(&ok);
  if (!ok || bytes < 0) {
    return fail(QStringLiteral("a byte count \"%1\"").arg(fields.at(6).left(20)));
  }
  // The id is stored without its angle brackets: "<a@b>" becomes "a@b".
  QByteArray messageId = fields.at(4).trimmed().toUtf8();
  if (messageId.startsWith('<') && messageId.endsWith('>') && messageId.size() >= 2) {
    messageId = messageId.mid(1, messageId.size() - 2);
  }
  QString subject = fields.at(1);
  int part = 1;
  int total = 1;
  // Without a usable counter, such as part 0 of 5 or part 6 of 5, the post is taken as a single
  // part.
  if (!ExtractLastPartCounter(subject, part, total) || total < 1 || part < 1 || part > total) {
    part = 1;
    total = 1;
  }
  // Has to come before newRow, which allocates three lists of this length.
  if (total > MaxPartTotal) {
    return fail(QStringLiteral("a part counter of %1 parts").arg(total));
  }
  // The total is not part of the key, so a line with the same subject but another total finds the
  // existing row and is passed over below.
  const QString key = mdig5(subject);
  TXPATResultData *row = m_byKey.value(key);
  // Reports success, so updatexpatlist counts the line and carries on with its pass.
  if (row && (total != row->MessageIds.size() || row->HaveFlags.at(part - 1))) {
    return true; // a part already there, or a post of the same name with other counts
  }
  const bool created = row == nullptr;
  // Date, age, poster and group come from the first line seen, whichever part that is.
  if (created) {
    row = newRow(subject, total, key, group);
    const QDateTime now = clock().now();
    const QDateTime date = Rfc822ToLocalDateTime(fields.at(3), now);
    row->PostDate = date.isValid() ? DateTimeToTDateTime(date) : 0;
    row->AgeText = date.isValid() ? FormatAge(date, now) : QString();
    row->Poster = fields.at(2);
  }
  // Part 3 of 12 goes to index 2. If it is the first one found, FoundText reads "1/12" and the row
  // is incomplete.
  row->MessageIds[part - 1] = messageId;
  row->HaveFlags[part - 1] = true;
  row->PartSizes[part - 1] = bytes;
  row->Bytes += bytes;
  ++row->FoundCount;
  row->FoundText = QString::number(row->FoundCount) + QLatin1Char('/') + QString::number(total);
  row->Incomplete = row->FoundCount < total;
  row->SizeText = FormatByteSize(0, 0, row->Bytes);
  // Linking waits until the row is filled; the rowChanged below also covers a DownloadedBefore set
  // there.
  if (created) {
    linkToQueue(row);
  }
  rowChanged(row);
  return true;
}

int XpatResultModel::updatexpatlist(JobQueue<TXoverResult> &results) {
  int merged = 0;
  while (std::optional<TXoverResult> pair = results.takeFirst()) {
    QString why;
    // The failing line has already been taken out, so it is dropped and the next pass starts with
    // the one after it.
    if (!addOverviewLine(pair->OverviewLine, pair->Group, &why)) {
      transmitmsg(false, QStringLiteral("XOVER exception: ") + why, 2);
      break;
    }
    ++merged;
  }
  return merged;
}

// The row check lets callers pass null or a row no longer listed. A null file is allowed too and
// leaves no percentage.
void XpatResultModel::UpdateXPATNodeStatus(QueueTreeNode *file, TXPATResultData *row, bool inQueue,
                                           bool downloaded, bool decoding) {
  if (!row || rowOf(row) < 0) {
    return;
  }
  row->Finished = decoding;
  // While decoding, InQueue keeps its value and the downloaded argument has no effect.
  if (decoding) {
    row->Downloaded = false;
    row->Percent = file ? file->Percent : -1;
  } else {
    row->InQueue = inQueue;
    if (inQueue && file) {
      row->Downloaded = file->RunningParts > 0;
      // A file at 0 percent gets a bar only while parts are running. Without running parts the
      // value is -1, so StatusText falls through to the queued text.
      row->Percent = file->Percent > 0                              ? file->Percent
                     : file->Percent == 0 && file->RunningParts > 0 ? 0
                                                                    : -1;
    } else {
      row->Downloaded = false;
      row->Percent = -1;
    }
    // Only sets the mark: a later call with false does not take it back.
    if (downloaded) {
      row->DownloadedBefore = true;
    }
  }
  rowChanged(row);
}

void XpatResultModel::XPATage() {
  const QDateTime now = clock().now();
  for (const auto &row : m_rows) {
    if (row->PostDate != 0) {
      row->AgeText = FormatAge(TDateTimeToDateTime(row->PostDate), now);
    }
  }
  // Without rows the last index would be row -1. One signal covers the whole column.
  if (!m_rows.empty()) {
    emit dataChanged(index(0, AgeColumn), index(int(m_rows.size()) - 1, AgeColumn));
  }
}

// The links in the queue are removed before the rows are destroyed; the other way round, files and
// XPATIndex would point to freed records.
void XpatResultModel::clear() {
  if (m_queue) {
    for (const auto &row : m_rows) {
      if (const TQueuelist::TQueueNode *queued = m_queue->QueueIndex.Find(row->ItemKey)) {
        for (QueueTreeNode *file : queued->Nodes) {
          if (file->XPATNode == row.get()) {
            file->XPATNode = nullptr;
          }
        }
      }
      // Rows can share an item key, so the entry is removed only when it points to this very row.
      if (m_queue->XPATIndex.Find(row->ItemKey) == row.get()) {
        m_queue->XPATIndex.Remove(row->ItemKey);
      }
    }
  }
  beginResetModel();
  m_rows.clear();
  m_byKey.clear();
  m_rowIndex.clear();
  endResetModel();
}

// Signals the whole row, since one change can touch size, parts and status together.
void XpatResultModel::rowChanged(TXPATResultData *row) {
  const int r = rowOf(row);
  if (r >= 0) {
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
  }
}
