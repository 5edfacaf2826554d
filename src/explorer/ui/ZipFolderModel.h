#pragma once

#include "explorer/ZipFolder.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>

#include <optional>

// One folder inside a ZIP file as the rows of the explorer's list, in its
// nine columns (ExplorerFileModel's). Read-only: nothing is renamed in,
// dropped on or made in a ZIP folder. The directory is read once per ZIP
// file and read again when the file changes.
class ZipFolderModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit ZipFolderModel(QObject *parent = nullptr);

  // Why location cannot be shown (the ZIP file is damaged, unreadable or too
  // large, or holds no such folder); empty when it can.
  QString problem(const ZipFolder::Location &location);
  // Shows the folder (problem() must be empty for it).
  void show(const ZipFolder::Location &location);
  const ZipFolder::Location &shown() const { return m_shown; }
  // Reads the ZIP file's directory again at the next problem() or show().
  void forget() { m_zip.clear(); }

  // The entry of a row.
  const ZipFolder::Entry &entry(const QModelIndex &index) const;
  // The entry at a path of the ZIP file shown; none when it holds none.
  std::optional<ZipFolder::Entry> find(const ZipFolder::Location &location) const;
  // The entries the listing did not show (unsafe names and the like).
  int refused() const { return m_view.Refused; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  // The header titles are the file model's: the list shows one set.
  void setTitleSource(const QAbstractItemModel *titles) { m_titles = titles; }
  // The icons are the file model's icon provider's too: the skin gives that
  // one its own variants (light icons on a dark skin).
  void setIconSource(const QFileSystemModel *files) { m_iconSource = files; }

private:
  bool load(const QString &zip);
  bool holdsFolder(const QString &inner) const;
  QIcon icon(bool folder) const;

  QString m_zip; // the ZIP file whose directory m_listing holds
  QDateTime m_zipModified;
  qint64 m_zipSize = -1;
  ZipFolder::Listing m_listing; // the last read (also of a ZIP file not shown)
  ZipFolder::Listing m_view;    // the one the rows show
  ZipFolder::Location m_shown;
  QList<int> m_rows; // indexes into m_listing.Entries of the shown folder
  const QAbstractItemModel *m_titles = nullptr;
  const QFileSystemModel *m_iconSource = nullptr;
  QFileIconProvider m_icons;
  QMimeDatabase m_types;
};
