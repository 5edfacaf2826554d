#pragma once

#include <QFileSystemModel>
#include <QVariant>

#include <array>

// The file system with the nine columns of the explorer's list: Name, Size,
// Type, Modified, Attributes, Accessed, Created, DOS Name, Path. Sizes read
// as a file manager on Windows shows them (kilobytes, rounded up); the
// attributes are the permissions; a DOS name does not exist here and stays
// empty. The column titles are the list's own (set by the translation).
class ExplorerFileModel : public QFileSystemModel {
  Q_OBJECT
public:
  enum Column { Name, Size, Type, Modified, Attributes, Accessed, Created, DosName, Path, Count };

  explicit ExplorerFileModel(QObject *parent = nullptr);

  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;
  // Dropped files go into the folder at parent; a file of the same name
  // there is never overwritten, and those left out are named (dropKept).
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;

  static QString sizeText(qint64 bytes);
  static QString attributesText(const QFileInfo &info);
  // "drwxr-x---": the kind ('d', 'l' or '-') and the permission bits.
  static QString modeText(char kind, quint32 mode);
  // What a row sorts by in column (ExplorerRoles::SortKey).
  static QVariant sortKey(const QFileInfo &info, int column);

signals:
  // The dropped files left out because the folder holds their names.
  void dropKept(const QStringList &names);

private:
  std::array<QString, Count> m_titles;
};
