/*
 * Lays the explorer's nine columns over Qt's file system model and answers, for each row, the text
 * shown and the values the list sorts by. data() serves the explorer's own roles first, leaves
 * names and types to the base class and builds the remaining texts from the row's QFileInfo
 * through static helpers that keep no state. The column titles are the only state held here:
 * setHeaderData writes them and headerData reads them. A drop is carried out by the base class,
 * with a report of the names already taken added around it.
 */
#include "explorer/ui/ExplorerFileModel.h"

#include "explorer/ui/ExplorerRoles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

ExplorerFileModel::ExplorerFileModel(QObject *parent)
    : QFileSystemModel(parent), m_titles{QStringLiteral("Name"),       QStringLiteral("Size"),
                                         QStringLiteral("Type"),       QStringLiteral("Modified"),
                                         QStringLiteral("Attributes"), QStringLiteral("Accessed"),
                                         QStringLiteral("Created"),    QStringLiteral("DOS Name"),
                                         QStringLiteral("Path")} {}

int ExplorerFileModel::columnCount(const QModelIndex &parent) const {
  // Only column 0 has children, by Qt's convention. The invalid root index has column -1, so it
  // gets the full count.
  return parent.column() > 0 ? 0 : int(Count);
}

bool ExplorerFileModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                     int column, const QModelIndex &parent) {
  QStringList kept;
  // The names are collected before the base class copies anything: afterwards each newly copied
  // file would exist as well and be reported as kept.
  if (data && parent.isValid()) {
    const QDir folder(filePath(parent));
    for (const QUrl &url : data->urls()) {
      // A URL that is not a local file gives an empty path, hence an empty name, and is passed
      // over.
      const QString name = QFileInfo(url.toLocalFile()).fileName();
      if (!name.isEmpty() && QFileInfo::exists(folder.filePath(name))) {
        kept << name;
      }
    }
  }
  const bool done = QFileSystemModel::dropMimeData(data, action, row, column, parent);
  if (!kept.isEmpty()) {
    emit dropKept(kept);
  }
  return done;
}

QString ExplorerFileModel::sizeText(qint64 bytes) {
  // Rounds up: 1 byte gives 1024 / 1024 = 1 KB, 1025 bytes give 2048 / 1024 = 2 KB, and 0 stays 0.
  // A negative size counts as 0.
  const qint64 kilobytes = (qMax<qint64>(0, bytes) + 1023) / 1024;
  return QLocale().toString(kilobytes) + QStringLiteral(" KB");
}

QString ExplorerFileModel::attributesText(const QFileInfo &info) {
  const QFile::Permissions p = info.permissions();
  // The order must follow the mode bits downwards: entry 0 sets 0400 and entry 8 sets 0400 >> 8,
  // which is 1.
  const QFile::Permission bits[9] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                     QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                     QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
  quint32 mode = 0;
  for (int i = 0; i < 9; ++i) {
    mode |= p.testFlag(bits[i]) ? 0400u >> i : 0u;
  }
  // The link test comes first because isDir() follows links: a link to a folder shows 'l', not
  // 'd'.
  return modeText(info.isSymLink() ? 'l' : info.isDir() ? 'd' : '-', mode);
}

QString ExplorerFileModel::modeText(char kind, quint32 mode) {
  QString text(QLatin1Char{kind});
  const char letters[] = "rwx";
  for (int i = 0; i < 9; ++i) {
    // With kind 'd', mode 0750 gives "drwxr-x---"; bits above 0777 are ignored.
    text += (mode & (0400u >> i)) ? QLatin1Char(letters[i % 3]) : QLatin1Char('-');
  }
  return text;
}

// Sizes sort by their bytes: 1 and 1000 bytes both read "1 KB" but still have an order. The
// invalid value of the other columns makes ExplorerFilterProxy::lessThan compare texts.
QVariant ExplorerFileModel::sortKey(const QFileInfo &info, int column) {
  switch (column) {
  case Size:
    return info.size();
  case Modified:
    return info.lastModified();
  case Accessed:
    return info.lastRead();
  case Created:
    return info.birthTime();
  default:
    return {};
  }
}

QVariant ExplorerFileModel::data(const QModelIndex &index, int role) const {
  const int column = index.column();
  if (index.isValid() && role == ExplorerRoles::IsFolder) {
    return isDir(index);
  }
  if (index.isValid() && role == ExplorerRoles::SortKey) {
    return sortKey(fileInfo(index), column);
  }
  if (index.isValid() && role == ExplorerRoles::FullPath) {
    return filePath(index);
  }
  if (!index.isValid() || column <= Name || column == Type) {
    return QFileSystemModel::data(index, role);
  }
  if (role == Qt::TextAlignmentRole) {
    return column == Size ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The base class has no columns after Modified, so their other roles get an empty answer here.
  if (role != Qt::DisplayRole) {
    return column == Modified ? QFileSystemModel::data(index, role) : QVariant();
  }
  const QFileInfo info = fileInfo(index);
  const auto time = [](const QDateTime &t) {
    return t.isValid() ? QLocale().toString(t, QLocale::ShortFormat) : QString();
  };
  switch (column) {
  case Size:
    return info.isDir() ? QString() : sizeText(info.size());
  case Modified:
    return time(info.lastModified());
  case Attributes:
    return attributesText(info);
  case Accessed:
    return time(info.lastRead());
  case Created:
    return time(info.birthTime());
  case Path:
    return info.absoluteFilePath();
  default:
    return QString();
  }
}

QVariant ExplorerFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section >= 0 && section < Count) {
    if (role == Qt::DisplayRole) {
      return m_titles.at(section);
    }
    if (role == Qt::TextAlignmentRole) {
      return section == Size ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  return QFileSystemModel::headerData(section, orientation, role);
}

bool ExplorerFileModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant &value, int role) {
  // Only Qt::DisplayRole is taken, while the declared default is Qt::EditRole, so callers must
  // name the role.
  if (orientation != Qt::Horizontal || section < 0 || section >= Count || role != Qt::DisplayRole) {
    return false;
  }
  m_titles[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}
