#include "engine/ui/QueueViewDialogs.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

bool QueueViewDialogs::ConfirmDelete(QWidget *parent, bool &showAgain) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zendrik"),
                  QStringLiteral("Delete files(s) from download queue?"),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("bsSkinMessage1"));
  auto *again = new QCheckBox(QStringLiteral("Show this message again"), &box);
  again->setChecked(true);
  box.setCheckBox(again);
  const int answer = box.exec();
  showAgain = again->isChecked();
  return answer != QMessageBox::No;
}

QString QueueViewDialogs::ChooseFolder(QWidget *parent, const QString &caption,
                                       const QString &start) {
  return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool QueueViewDialogs::EnterText(QWidget *parent, const QString &caption, const QString &prompt,
                                 bool password, QString &text) {
  bool ok = false;
  const QString value = QInputDialog::getText(
      parent, caption, prompt, password ? QLineEdit::Password : QLineEdit::Normal, text, &ok);
  if (ok) {
    text = value;
  }
  return ok;
}

bool QueueViewDialogs::Rename(QWidget *parent, TRenameValues &values) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("RenameForm"));
  dialog.setWindowTitle(QStringLiteral("Rename collection"));
  auto *form = new QFormLayout(&dialog);
  auto *name = new QLineEdit(values.Name, &dialog);
  auto *down = new QLineEdit(values.DownloadDir, &dialog);
  auto *downAdd = new QCheckBox(QStringLiteral("Add name to the folder"), &dialog);
  downAdd->setChecked(values.AddNameToDownloadDir);
  auto *unrar = new QLineEdit(values.UnrarDir, &dialog);
  auto *unrarAdd = new QCheckBox(QStringLiteral("Add name to the folder"), &dialog);
  unrarAdd->setChecked(values.AddNameToUnrarDir);
  auto *unpack = new QCheckBox(QStringLiteral("Unrar"), &dialog);
  unpack->setChecked(values.Unpack);
  auto *pass = new QLineEdit(values.Password, &dialog);
  form->addRow(QStringLiteral("Name"), name);
  form->addRow(QStringLiteral("Download folder"), down);
  form->addRow(QString(), downAdd);
  form->addRow(QStringLiteral("Unrar folder"), unrar);
  form->addRow(QString(), unrarAdd);
  form->addRow(QString(), unpack);
  form->addRow(QStringLiteral("Password"), pass);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  values.Name = name->text();
  values.DownloadDir = down->text();
  values.AddNameToDownloadDir = downAdd->isChecked();
  values.UnrarDir = unrar->text();
  values.AddNameToUnrarDir = unrarAdd->isChecked();
  values.Unpack = unpack->isChecked();
  values.Password = pass->text();
  return true;
}

QString QueueViewDialogs::SaveNzbFile(QWidget *parent, const QString &folder,
                                      const QString &proposed) {
  QFileDialog dialog(parent, QStringLiteral("Save NZB file"), folder,
                     QStringLiteral("NZB file (*.nzb)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("nzb"));
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  return dialog.selectedFiles().first();
}

QStringList QueueViewDialogs::OpenNzbFiles(QWidget *parent, const QString &folder) {
  return QFileDialog::getOpenFileNames(parent, QStringLiteral("Import NZB file(s)"), folder,
                                       QStringLiteral("NZB file (*.nzb *.rar *.zip *.gz)"));
}

void QueueViewDialogs::ShowError(QWidget *parent, const QString &text) {
  QMessageBox::critical(parent, QStringLiteral("Zendrik"), text);
}

void QueueViewDialogs::OpenFolder(const QString &path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
