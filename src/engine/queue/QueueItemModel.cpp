/*
 * Answers the view's calls from a tree of two levels, collections and the files below them. An
 * index carries the address of its node, so nodeForIndex() gets back to the node without a search,
 * and data() builds each answer from that node, the settings and the language. Changes travel the
 * other way: NodeChanged() gathers ids until a timer calls FlushNodeChanges(), which announces the
 * rows still there. Between BeginUpdate() and EndUpdate() it gathers nothing, as the closing reset
 * repaints everything. An index must not be used once its node is gone.
 */
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"
#include "foundation/LangConsts.h"

#include <QLocale>

#include <algorithm>
#include <utility>

// The queue as Qt's item model for the queue view: indexes, headers, the
// texts, bars and icons of its cells, and the change signals that repaint it.

QModelIndex QueueModel::index(int row, int column, const QModelIndex &parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) {
    return {};
  }
  if (!parent.isValid()) {
    if (row >= collectionCount()) {
      return {};
    }
    return nodeIndex(row, column, collection(row), false);
  }
  QueueTreeNode *node = nodeForIndex(parent);
  // Only column 0 of a collection has children. rowCount() applies the same test, and the two must
  // agree, or the view would ask for rows that are refused here.
  if (!node || !node->isCollection() || parent.column() != 0 || row >= node->childCount()) {
    return {};
  }
  return nodeIndex(row, column, node->child(row), true);
}

// The low bit of an index's id tells a file row from a collection row (nodes
// are aligned), so flags() and the view's layout of 100,000 rows need not
// reach into every node.
QModelIndex QueueModel::nodeIndex(int row, int column, const QueueTreeNode *node, bool file) const {
  // nodeForIndex() has to clear this bit before it uses the address. A file at 0x5000 gets the id
  // 0x5001, a collection at 0x6000 keeps 0x6000.
  return createIndex(row, column, quintptr(node) | (file ? quintptr(1) : quintptr(0)));
}

bool QueueModel::isFileIndex(const QModelIndex &index) {
  return index.isValid() && (index.internalId() & quintptr(1)) != 0;
}

QModelIndex QueueModel::parent(const QModelIndex &child) const {
  QueueTreeNode *node = nodeForIndex(child);
  // A collection has no parent node and so sits under the invalid root index. A file's parent
  // index is built for column 0, whichever column the child is in, because children hang from that
  // column alone.
  if (!node || !node->parent()) {
    return {};
  }
  return nodeIndex(node->parent()->row(), 0, node->parent(), false);
}

int QueueModel::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid()) {
    return collectionCount();
  }
  QueueTreeNode *node = nodeForIndex(parent);
  if (!node || parent.column() != 0 || !node->isCollection()) {
    return 0;
  }
  return node->childCount();
}

int QueueModel::columnCount(const QModelIndex &) const {
  return ColumnCount;
}

bool QueueModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                               int role) {
  // Column titles and hints of a translation.
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
      (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) {
    return false;
  }
  // Each section owns two keys, twice its number for the caption and one more for the hint:
  // section 3 uses 6 and 7. headerData() must look them up by the same sum. EditRole writes the
  // caption too.
  m_headerTexts.insert(section * 2 + (role == Qt::ToolTipRole ? 1 : 0), value.toString());
  emit headerDataChanged(orientation, section, section);
  return true;
}

QModelIndex QueueModel::indexForNode(const QueueTreeNode *node, int column) const {
  if (!node) {
    return {};
  }
  return nodeIndex(node->row(), column, node, node->isFile());
}

QueueTreeNode *QueueModel::nodeForIndex(const QModelIndex &index) {
  return index.isValid() ? reinterpret_cast<QueueTreeNode *>(index.internalId() & ~quintptr(1))
                         : nullptr;
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char *const captions[ColumnCount] = {"Subject",
                                                    "Size",
                                                    "Parts",
                                                    "Age",
                                                    "Group",
                                                    "Poster",
                                                    "Status",
                                                    "Download folder",
                                                    "Unrar",
                                                    "Execute",
                                                    "Delete archives",
                                                    "Posted on",
                                                    "Downloaded volume"};
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    const auto own = m_headerTexts.constFind(section * 2 + (role == Qt::ToolTipRole ? 1 : 0));
    // A text set through setHeaderData() wins, even an empty one. Without it the caption falls
    // back to the built-in word and the hint to nothing.
    if (own != m_headerTexts.cend()) {
      return *own;
    }
    return role == Qt::DisplayRole ? QVariant(QString::fromLatin1(captions[section])) : QVariant();
  }
  if (role == Qt::TextAlignmentRole) {
    switch (section) {
    case ColSize:
    case ColAge:
    case ColDownloadedVolume:
      return int(Qt::AlignRight | Qt::AlignVCenter);
    case ColParts:
    case ColStatus:
      return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  return {};
}

namespace {

// The percent a row's bar shows. A file shows its own; a collection counts
// the bytes of its finished files (its Size less its Remaining) and those of
// the parts its files in the queue already have, so its bar moves
// while a large file comes in instead of waiting for the file's end. The
// stored Percent keeps its own rule.
int shownPercent(const QueueTreeNode *node) {
  // A Size of 0 would divide by zero below, so such a collection shows its stored Percent.
  if (node->isFile() || node->Size <= 0) {
    return node->Percent;
  }
  // Decoded files have left the queue and its Remaining; a file waiting for
  // the decoder is still counted in Remaining but has all its bytes.
  qint64 done = node->Size - node->Remaining;
  // A file node uses the two fields unlike a collection: Remaining stands for all its bytes and
  // Size for those already in, as in outstanding(). With a collection of Size 1000 and Remaining
  // 600, a file holding 150 of 400 gives 400 + 150 = 550, so 55 percent; waiting for the decoder
  // it gives 400 + 400 = 800, so 80. Paused files add nothing.
  for (int i = 0; i < node->childCount(); ++i) {
    const QueueTreeNode *file = node->child(i);
    if (file->State != FilePaused) {
      done += file->DecodePending ? file->Remaining : qMin(file->Size, file->Remaining);
    }
  }
  // The bound keeps the result within 0 to 100 percent, and qMax then keeps the bar from falling
  // below the stored Percent.
  const double percent = double(qBound<qint64>(0, done, node->Size)) * 100.0 / double(node->Size);
  return qMax(node->Percent, int(percent)); // rounded down: 100 only when all is in
}

QueueModel::BarStyle barStyle(const QueueTreeNode *node) {
  // Running parts come before the percent, so a row that has just started has its bar at 0
  // percent. An idle row at 0 has none, even while it waits for the decoder; for a file
  // statusWord() then supplies the text.
  if (node->RunningParts > 0) {
    return QueueModel::BarRunning;
  }
  if (shownPercent(node) <= 0) {
    return QueueModel::BarNone;
  }
  return node->isFile() && node->DecodePending ? QueueModel::BarDecoding : QueueModel::BarProgress;
}

// Images of the queue's image list by index.
int imageIndex(const QueueTreeNode *node, int column) {
  // -1 stands for no image. Collections have images in two columns, files in the subject only,
  // where waiting for the decoder wins over the State.
  if (node->isCollection()) {
    if (column == QueueModel::ColUnrar) {
      return node->Unpack ? 4 : -1;
    }
    if (column != QueueModel::ColSubject) {
      return -1;
    }
    return node->State == CollectionActive ? 2 : node->State == CollectionPaused ? 3 : -1;
  }
  if (column != QueueModel::ColSubject) {
    return -1;
  }
  if (node->DecodePending) {
    return 9;
  }
  // The State is added to 4, so the images from there on must stand in the order of the file
  // states.
  return node->State >= FileQueued && node->State <= FileRetryWait ? 4 + node->State : -1;
}

QString statusWord(const QueueTreeNode *file) {
  // Empty where the bar speaks for the file: above 0 percent, or at 0 with parts running. The
  // tests below go by rank, so a decoder error hides the plain decoding word, and a file
  // downloaded before says so even when it is also incomplete.
  if (file->Percent > 0 || (file->Percent == 0 && file->RunningParts > 0)) {
    return {};
  }
  // The words of the chosen language (read at each paint).
  if (file->DecodePending && !file->DecodeError.isEmpty()) {
    return LangText(LangConst::str_decode_failed) + QStringLiteral(": ") + file->DecodeError;
  }
  if (file->DecodePending) {
    return LangText(LangConst::str_decoding);
  }
  if (file->DownloadedBefore) {
    return LangText(LangConst::str_downloaded);
  }
  if (file->Incomplete) {
    return LangText(LangConst::str_incomplete);
  }
  return LangText(LangConst::str_ok);
}
} // namespace

QVariant QueueModel::data(const QModelIndex &index, int role) const {
  const QueueTreeNode *node = nodeForIndex(index);
  if (!node) {
    return {};
  }
  if (role == NodeRole) {
    // The bare address, without the file bit that internalId() carries.
    return QVariant::fromValue(quintptr(node));
  }
  if (role == PercentRole) {
    return shownPercent(node);
  }
  if (role == StateRole) {
    return int(node->State);
  }
  if (role == Qt::TextAlignmentRole) {
    // Cells take the alignment of their header, so each column's alignment is set in one place.
    return headerData(index.column(), Qt::Horizontal, role);
  }
  const bool coll = node->isCollection();
  switch (role) {
  case ImageIndexRole:
    return imageIndex(node, index.column());
  case RowColourRole:
    // For files the order of the tests matches statusWord(), so that colour and word agree when
    // both marks are set.
    return int(coll                     ? (node->NZBPlay ? ColourPlay : ColourCollection)
               : node->DownloadedBefore ? ColourDownloadedBefore
               : node->Incomplete       ? ColourIncomplete
                                        : ColourOtherFile);
  case BoldRole:
    return coll;
  case BarStyleRole:
    return index.column() == ColStatus ? int(barStyle(node)) : int(BarNone);
  case BarTextRole:
    if (index.column() != ColStatus || barStyle(node) == BarNone) {
      return QString();
    }
    return barStyle(node) == BarDecoding
               ? LangText(LangConst::str_decoding) + QStringLiteral(" %1%").arg(node->Percent)
               : QString::number(shownPercent(node)) + QLatin1Char('%');
  // Only the two text roles go on to the columns below.
  case Qt::DisplayRole:
  case Qt::EditRole:
    break;
  default:
    return {};
  }
  switch (index.column()) {
  case ColSubject:
    // EditRole gives the stored Name even in filename mode; the setting changes the displayed text
    // alone.
    return !coll && settings().FilenameMode && role == Qt::DisplayRole
               ? DisplayFileName(const_cast<QueueTreeNode *>(node))
               : node->Name;
  case ColSize:
    // A collection shows what is left, formatted by the settings at each call, while a file brings
    // its text ready made.
    return coll ? FormatByteSize(quint8(settings().DownloadQueueNZBSizeMode),
                                 quint8(settings().DownloadQueueNZBSizeDecimal), node->Remaining,
                                 ByteSizeTextsOfLanguage())
                : node->SizeText;
  case ColParts:
    return node->PartsText;
  case ColAge:
    return node->AgeText;
  case ColGroup:
    return node->Groups;
  case ColPoster:
    return node->Poster;
  case ColStatus:
    return coll ? QString() : statusWord(node);
  case ColDownloadFolder:
    return coll ? node->DownloadDir : QString();
  case ColUnrar:
    if (!coll || !node->Unpack) {
      return QString();
    }
    // The mark tells that a password is set without showing it.
    return node->Password.isEmpty() ? node->UnrarDir : QStringLiteral("(*) ") + node->UnrarDir;
  case ColExecute:
    return coll ? node->ExecuteCommand : QString();
  case ColDeleteArchives:
    if (!coll) {
      return QString();
    }
    switch (node->DeleteArchives) {
    // 0 follows the general setting; 1 and 2 override it for this collection.
    case 0:
      return LangText(settings().DeleteUnraredFiles ? LangConst::str_yes : LangConst::str_no);
    case 1:
      return LangText(LangConst::str_yes);
    case 2:
      return LangText(LangConst::str_no);
    default:
      return LangText(LangConst::str_error_dialog_caption);
    }
  case ColPostedOn:
    return DateTimeToLocaleStr(TDateTimeToDateTime(node->PostDate));
  case ColDownloadedVolume:
    return coll ? FormatByteSize(2, 3, node->ReceivedBytes, ByteSizeTextsOfLanguage()) : QString();
  default:
    return {};
  }
}

void QueueModel::NodeChanged(QueueTreeNode *node) {
  if (!node || m_updateDepth > 0) {
    return;
  }
  // Ids are kept rather than pointers, since a node may be removed before the timer fires. Several
  // changes of one node fold into one repaint.
  m_changedIds.insert(node->Id);
  // A running timer is not restarted, so a steady stream of changes cannot put off the repaint.
  if (!m_rowRefresh.isActive()) {
    m_rowRefresh.start();
  }
}

void QueueModel::FlushNodeChanges() {
  m_rowRefresh.stop();
  // The set is taken out first, so a slot that calls NodeChanged() during the signals fills a new
  // set instead of changing the one being walked.
  const QSet<QString> ids = std::exchange(m_changedIds, {});
  for (const QString &id : ids) {
    if (const QueueTreeNode *node = FindNodeById(id)) {
      emit dataChanged(indexForNode(node, 0), indexForNode(node, ColumnCount - 1));
    }
  }
}

void QueueModel::BeginUpdate() {
  // Calls may nest, and only the outermost pair signals the reset. While the depth is above 0,
  // InsertCollection(), AppendFile() and RemoveNode() leave out their own row signals.
  if (m_updateDepth++ == 0) {
    beginResetModel();
  }
}

void QueueModel::EndUpdate() {
  // A call without its BeginUpdate() is ignored, so the depth cannot fall below 0.
  if (m_updateDepth > 0 && --m_updateDepth == 0) {
    m_changedIds.clear(); // the reset shows every row anew
    endResetModel();
  }
}
