// The explorer tab's work on files: the rows selected and shown, opening
// (folders, ZIP folders, NZB files, the desktop's programs; never a
// program), copies out of ZIP folders, and the new folder and shortcut.
#include "explorer/ui/ExplorerFileKinds.h"
#include "explorer/ui/ExplorerFileModel.h"
#include "explorer/ui/ExplorerFilterProxy.h"
#include "explorer/ui/ExplorerRoles.h"
#include "explorer/ui/ShortcutTargetDialog.h"
#include "explorer/ui/TExplorerform.h"
#include "explorer/ui/ZipFolderModel.h"
#include "foundation/LangConsts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <memory>

using ExplorerFileKinds::isNzb;
using ExplorerFileKinds::isProgram;

QStringList TExplorerform::selectedPaths() const {
  QStringList paths;
  for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
    paths << index.data(ExplorerRoles::FullPath).toString();
  }
  return paths;
}

QStringList TExplorerform::shownNames() const {
  QStringList names;
  const QModelIndex root = m_list->rootIndex();
  const QAbstractItemModel *rows = m_list->model();
  for (int r = 0; r < rows->rowCount(root); ++r) {
    names << rows->index(r, 0, root).data().toString();
  }
  return names;
}

void TExplorerform::openEntry(const QString &path) {
  const QFileInfo info(path);
  const auto zip = ZipFolder::locate(path);
  if (info.isDir() || (zip && zip->Inner.isEmpty())) {
    browseTo(path);
    return;
  }
  if (zip) {
    openZipEntry(*zip);
    return;
  }
  if (!info.exists()) {
    report(LangText(LangConst::explorer_file_missing).arg(path));
    return;
  }
  if (isNzb(info)) {
    if (m_host.ImportNzbs) {
      m_host.ImportNzbs({info.absoluteFilePath()});
      report(LangText(LangConst::explorer_nzb_queued).arg(info.absoluteFilePath()));
    }
    return;
  }
  if (isProgram(info.fileName(), info.isExecutable())) {
    report(LangText(LangConst::explorer_program_refused).arg(path));
    return;
  }
  openWithDesktop(info.absoluteFilePath(), path);
}

void TExplorerform::openWithDesktop(const QString &file, const QString &shownAs) {
  const QUrl url = QUrl::fromLocalFile(file);
  const bool opened = m_host.OpenUrl ? m_host.OpenUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) {
    report(LangText(LangConst::explorer_open_failed).arg(shownAs));
  }
}

QList<ZipFolder::Entry> TExplorerform::selectedZipEntries(bool allWhenNone) const {
  QList<ZipFolder::Entry> entries;
  if (!m_inZip) {
    return entries;
  }
  QModelIndexList rows = m_list->selectionModel()->selectedRows();
  if (rows.isEmpty() && allWhenNone) {
    for (int r = 0; r < m_zipProxy->rowCount(); ++r) {
      rows << m_zipProxy->index(r, 0);
    }
  }
  for (const QModelIndex &row : rows) {
    entries << m_zip->entry(m_zipProxy->mapToSource(row));
  }
  return entries;
}

void TExplorerform::openZipEntry(const ZipFolder::Location &location) {
  const QString shown = location.Zip + '/' + location.Inner;
  const std::optional<ZipFolder::Entry> entry = m_zip->find(location);
  if (!entry) {
    report(LangText(LangConst::explorer_file_missing).arg(shown));
    return;
  }
  if (entry->Folder) {
    browseTo(shown);
    return;
  }
  if (isProgram(entry->Path, (entry->Mode & 0111) != 0)) {
    report(LangText(LangConst::explorer_program_refused).arg(shown));
    return;
  }
  // A folder of its own for each file opened: the copy keeps its name and
  // never meets another copy.
  if (!m_openCopies) {
    m_openCopies = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/zendrik-explorer-XXXXXX"));
  }
  const QDir copies(m_openCopies->path());
  int n = 1;
  while (m_openCopies->isValid() && n < 100000 && !copies.mkdir(QString::number(n))) {
    ++n;
  }
  const QString parent = entry->Path.contains('/') ? entry->Path.section('/', 0, -2) : QString();
  const ZipFolder::Extraction copied =
      ZipFolder::extract(location.Zip, {*entry}, parent, copies.filePath(QString::number(n)));
  if (copied.Written.isEmpty()) {
    report(LangText(LangConst::explorer_zip_copy_failed)
               .arg(copied.Error.isEmpty() ? copied.Refused.join(QStringLiteral(", "))
                                           : copied.Error));
    return;
  }
  // The copy opens as the file on disk would; a failure names the entry.
  const QString copy = copied.Written.first();
  if (isNzb(QFileInfo(copy))) {
    openEntry(copy);
  } else {
    openWithDesktop(copy, shown);
  }
}

void TExplorerform::copyOutOfZip() {
  const QList<ZipFolder::Entry> entries = selectedZipEntries(true);
  if (entries.isEmpty()) {
    return;
  }
  const QString target =
      m_host.ChooseCopyFolder
          ? m_host.ChooseCopyFolder(this)
          : QFileDialog::getExistingDirectory(this, LangText(LangConst::explorer_zip_copy_target));
  if (target.isEmpty()) {
    return;
  }
  const ZipFolder::Extraction copied =
      ZipFolder::extract(m_zip->shown().Zip, entries, m_zip->shown().Inner, target);
  QStringList lines;
  QStringList names;
  for (const QString &path : copied.Written) {
    names << QDir(target).relativeFilePath(path);
  }
  if (!names.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_copied).arg(target, names.join(QStringLiteral(", ")));
  }
  if (!copied.Kept.isEmpty()) {
    lines << LangText(LangConst::explorer_drop_kept).arg(copied.Kept.join(QStringLiteral(", ")));
  }
  if (!copied.Refused.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_left_out)
                 .arg(copied.Refused.join(QStringLiteral(", ")));
  }
  if (!copied.Error.isEmpty()) {
    lines << LangText(LangConst::explorer_zip_copy_failed).arg(copied.Error);
  }
  report(lines.join(QLatin1Char(' ')));
}

QString TExplorerform::freeName(const QString &base) const {
  const QDir folder(m_current);
  QString name = base;
  for (int n = 2;
       QFileInfo(folder.filePath(name)).exists() || QFileInfo(folder.filePath(name)).isSymLink();
       ++n) {
    name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  }
  return name;
}

void TExplorerform::renameMade(const QModelIndex &made) {
  const QModelIndex row = m_proxy->mapFromSource(made);
  m_list->clearSelection();
  m_list->setCurrentIndex(row);
  m_list->scrollTo(row);
  m_list->edit(row);
}

void TExplorerform::newFolder() {
  if (m_inZip || !folderProblem(m_current).isEmpty()) {
    return; // no real folder is shown: nothing is made
  }
  const QString name = freeName(LangText(LangConst::explorer_new_folder_name));
  const QModelIndex made = m_files->mkdir(m_files->index(m_current), name);
  if (!made.isValid()) {
    report(LangText(LangConst::explorer_new_folder_failed).arg(m_current));
    return;
  }
  renameMade(made);
}

void TExplorerform::newShortcut() {
  if (m_inZip || !folderProblem(m_current).isEmpty()) {
    return; // no real folder is shown: nothing is made
  }
  // Window-modal: the shown folder stays while the dialog is open.
  auto *dialog = new ShortcutTargetDialog(this, m_current);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { makeShortcut(dialog->chosen()); });
  dialog->open();
}

void TExplorerform::makeShortcut(const QString &target) {
  if (target.isEmpty()) {
    return;
  }
  const QString link = QDir(m_current).filePath(freeName(QFileInfo(target).fileName()));
  if (!QFile::link(QFileInfo(target).absoluteFilePath(), link)) {
    report(LangText(LangConst::explorer_new_shortcut_failed).arg(m_current));
    return;
  }
  // The list reads the folder on a thread: the link is renamed once it shows.
  const QString name = QFileInfo(link).fileName();
  auto shown = std::make_shared<QMetaObject::Connection>();
  const auto rename = [this, link, shown] {
    const QModelIndex made = m_files->index(link);
    if (made.isValid() && m_proxy->mapFromSource(made).isValid()) {
      QObject::disconnect(*shown);
      renameMade(made);
    }
  };
  *shown = connect(m_files, &QFileSystemModel::rowsInserted, this, rename);
  rename();
}
