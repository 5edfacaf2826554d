/*
 * Turns the flat entry list of a ZIP file into the rows of one folder. problem() and show() both
 * go through load(), which keeps the last directory read, so checking a location and then showing
 * it needs one read while the file stays unchanged. show() copies that listing into m_view and
 * records the folder's direct children as indexes in m_rows; the row methods reach their entries
 * through these two. Checking another ZIP file therefore replaces m_listing but leaves the
 * displayed rows intact.
 */
#include "explorer/ui/ZipFolderModel.h"

#include "explorer/ui/ExplorerFileModel.h"
#include "explorer/ui/ExplorerRoles.h"
#include "foundation/LangConsts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

ZipFolderModel::ZipFolderModel(QObject *parent) : QAbstractTableModel(parent) {}

bool ZipFolderModel::load(const QString &zip) {
  const QFileInfo info(zip);
  // A failed read is remembered too: while path, time and size stay the same, the stored error
  // answers without another read.
  if (zip == m_zip && info.lastModified() == m_zipModified && info.size() == m_zipSize) {
    return m_listing.Error.isEmpty();
  }
  m_listing = ZipFolder::read(zip);
  m_zip = zip;
  m_zipModified = info.lastModified();
  m_zipSize = info.size();
  return m_listing.Error.isEmpty();
}

QIcon ZipFolderModel::icon(bool folder) const {
  // The own provider serves until a source is set, and also when that source has none.
  const QAbstractFileIconProvider *icons =
      m_iconSource && m_iconSource->iconProvider() ? m_iconSource->iconProvider() : &m_icons;
  return icons->icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File);
}

bool ZipFolderModel::holdsFolder(const QString &inner) const {
  // The top level has no entry to look for, so it exists even in an empty archive.
  if (inner.isEmpty()) {
    return true;
  }
  for (const ZipFolder::Entry &e : m_listing.Entries) {
    if (e.Folder && e.Path == inner) {
      return true;
    }
  }
  return false;
}

QString ZipFolderModel::problem(const ZipFolder::Location &location) {
  // The order matters: holdsFolder() searches m_listing, which belongs to this ZIP file only after
  // load() has run.
  if (!QFileInfo(location.Zip).isReadable()) {
    return LangText(LangConst::explorer_zip_unreadable).arg(location.Zip);
  }
  if (!load(location.Zip)) {
    return LangText(LangConst::explorer_zip_damaged).arg(location.Zip, m_listing.Error);
  }
  if (!holdsFolder(location.Inner)) {
    return LangText(LangConst::explorer_folder_missing)
        .arg(location.Zip + QLatin1Char('/') + location.Inner);
  }
  return {};
}

void ZipFolderModel::show(const ZipFolder::Location &location) {
  beginResetModel();
  m_shown = location;
  m_rows.clear();
  // A failed read gives an empty view, and so a table without rows.
  m_view = load(location.Zip) ? m_listing : ZipFolder::Listing{};
  {
    const QString prefix = location.Inner.isEmpty() ? QString() : location.Inner + QLatin1Char('/');
    for (int i = 0; i < m_view.Entries.size(); ++i) {
      const QString &path = m_view.Entries.at(i).Path;
      // Keeps direct children only. For the folder "a/b" the prefix is "a/b/": "a/b/c.txt" leaves
      // "c.txt" and is taken, "a/b/c/d" leaves "c/d" and is skipped, "a/bc" lacks the prefix. At
      // the top level the prefix is empty, so paths without a slash remain.
      if (path.startsWith(prefix) && path.size() > prefix.size() &&
          !path.mid(prefix.size()).contains(QLatin1Char('/'))) {
        m_rows << i;
      }
    }
  }
  endResetModel();
}

// Needs a valid index with a row in range. The reference points into m_view and must not be kept
// across the next show().
const ZipFolder::Entry &ZipFolderModel::entry(const QModelIndex &index) const {
  return m_view.Entries.at(m_rows.at(index.row()));
}

std::optional<ZipFolder::Entry> ZipFolderModel::find(const ZipFolder::Location &location) const {
  // Searches the whole ZIP file, not just the folder on display.
  if (location.Zip != m_shown.Zip) {
    return std::nullopt;
  }
  for (const ZipFolder::Entry &e : m_view.Entries) {
    if (e.Path == location.Inner) {
      return e;
    }
  }
  return std::nullopt;
}

int ZipFolderModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

int ZipFolderModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(ExplorerFileModel::Count);
}

Qt::ItemFlags ZipFolderModel::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                         : Qt::NoItemFlags;
}

QVariant ZipFolderModel::data(const QModelIndex &index, int role) const {
  // Must come before entry(), which does not check the row itself.
  if (!index.isValid() || index.row() >= m_rows.size()) {
    return {};
  }
  const ZipFolder::Entry &e = entry(index);
  const QString name = e.Path.section(QLatin1Char('/'), -1);
  const int column = index.column();
  switch (role) {
  case ExplorerRoles::IsFolder:
    return e.Folder;
  case ExplorerRoles::FullPath:
    return m_shown.Zip + QLatin1Char('/') + e.Path;
  // Sorting gets the raw number and date, as their display texts would not order correctly.
  case ExplorerRoles::SortKey:
    return column == ExplorerFileModel::Size       ? QVariant(e.Size)
           : column == ExplorerFileModel::Modified ? QVariant(e.Modified)
                                                   : QVariant();
  case Qt::DecorationRole:
    return column == 0 ? QVariant(icon(e.Folder)) : QVariant();
  case Qt::TextAlignmentRole:
    return column == ExplorerFileModel::Size ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  case Qt::DisplayRole:
    break;
  default:
    return {};
  }
  switch (column) {
  case ExplorerFileModel::Name:
    return name;
  case ExplorerFileModel::Size:
    return e.Folder ? QString() : ExplorerFileModel::sizeText(e.Size);
  case ExplorerFileModel::Type:
    // The type comes from the name's extension alone, because the file's content is not at hand on
    // disk.
    return e.Folder ? QCoreApplication::translate("QAbstractFileIconProvider", "Folder")
           : e.Link ? QCoreApplication::translate("QAbstractFileIconProvider", "Shortcut")
                    : m_types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
  case ExplorerFileModel::Modified:
    return e.Modified.isValid() ? QLocale().toString(e.Modified, QLocale::ShortFormat) : QString();
  case ExplorerFileModel::Attributes: {
    // Without stored permissions (a folder only its names imply) the kind
    // alone: no bits are known.
    const char kind = e.Folder ? 'd' : e.Link ? 'l' : '-';
    return e.Mode != 0 ? ExplorerFileModel::modeText(kind, e.Mode) : QString(QLatin1Char(kind));
  }
  case ExplorerFileModel::Path:
    return m_shown.Zip + QLatin1Char('/') + e.Path;
  default:
    return QString();
  }
}

QVariant ZipFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (m_titles && orientation == Qt::Horizontal) {
    return m_titles->headerData(section, orientation, role);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}
