#include "explorer/ui/ExplorerFilterProxy.h"

#include "explorer/ExplorerNameFilter.h"
#include "explorer/ui/ExplorerFileModel.h"

#include <QDateTime>
#include <QFileInfo>

ExplorerFilterProxy::ExplorerFilterProxy(ExplorerFileModel &files, QObject *parent)
    : QSortFilterProxyModel(parent), m_files(files) {
  setSourceModel(&files);
  setDynamicSortFilter(true);
}

void ExplorerFilterProxy::setFilteredFolder(const QModelIndex &folder) {
  if (m_folder == folder) {
    return;
  }
  m_folder = folder;
  invalidateRowsFilter();
}

void ExplorerFilterProxy::setWords(const QStringList &words, bool caseInsensitive) {
  m_words = words;
  m_caseInsensitive = caseInsensitive;
  invalidateRowsFilter();
}

bool ExplorerFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
  if (m_words.isEmpty() || sourceParent != m_folder) {
    return true;
  }
  const QModelIndex row = m_files.index(sourceRow, 0, sourceParent);
  if (!row.isValid()) {
    return true; // nothing to test: the row stays as it is
  }
  return ExplorerNameFilter::matches(m_words, m_files.fileName(row), m_caseInsensitive);
}

bool ExplorerFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  const QFileInfo a = m_files.fileInfo(left);
  const QFileInfo b = m_files.fileInfo(right);
  if (a.isDir() != b.isDir()) {
    return a.isDir();
  }
  const auto byName = [&] { return QString::localeAwareCompare(a.fileName(), b.fileName()) < 0; };
  switch (left.column()) {
  case ExplorerFileModel::Size:
    return a.size() != b.size() ? a.size() < b.size() : byName();
  case ExplorerFileModel::Modified:
    return a.lastModified() != b.lastModified() ? a.lastModified() < b.lastModified() : byName();
  case ExplorerFileModel::Accessed:
    return a.lastRead() != b.lastRead() ? a.lastRead() < b.lastRead() : byName();
  case ExplorerFileModel::Created:
    return a.birthTime() != b.birthTime() ? a.birthTime() < b.birthTime() : byName();
  case ExplorerFileModel::Name:
    return byName();
  default: {
    const int order =
        QString::localeAwareCompare(m_files.data(left).toString(), m_files.data(right).toString());
    return order != 0 ? order < 0 : byName();
  }
  }
}
