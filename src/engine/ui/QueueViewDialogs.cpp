#include "engine/ui/QueueViewDialogs.h"

#include "foundation/LangConsts.h"
#include "foundation/ui/LanguageHook.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

bool QueueViewDialogs::ConfirmDelete(QWidget *parent, bool &showAgain) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zendrik"),
                  LangText(LangConst::main_deletefiles), QMessageBox::Yes | QMessageBox::No,
                  parent);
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
  const auto field = [&dialog](const char *name, const QString &text) {
    auto *edit = new QLineEdit(text, &dialog);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  const auto box = [&dialog](const char *name, const char *caption, bool checked) {
    auto *b = new QCheckBox(QString::fromLatin1(caption), &dialog);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(checked);
    return b;
  };
  const auto label = [&dialog](const char *name, const char *caption) {
    auto *l = new QLabel(QString::fromLatin1(caption), &dialog);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  QLineEdit *name = field("name_edit", values.Name);
  QLineEdit *down = field("downloadfolder_edit", values.DownloadDir);
  QCheckBox *downAdd =
      box("downloadfolder_addname", "Add name to the folder", values.AddNameToDownloadDir);
  QLineEdit *unrar = field("unrarfolder_edit", values.UnrarDir);
  QCheckBox *unrarAdd =
      box("unrarfolder_addname", "Add name to the folder", values.AddNameToUnrarDir);
  QCheckBox *unpack = box("unrar_check", "Unrar", values.Unpack);
  QLineEdit *pass = field("password_edit", values.Password);
  form->addRow(label("name_label", "Name"), name);
  form->addRow(label("downloadfolder_label", "Download folder"), down);
  form->addRow(QString(), downAdd);
  form->addRow(label("unrarfolder_label", "Unrar folder"), unrar);
  form->addRow(QString(), unrarAdd);
  form->addRow(QString(), unpack);
  form->addRow(label("password_label", "Password"), pass);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.setProperty("languageSection", QStringLiteral("TRenameForm"));
  new LanguageHook(&dialog);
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
  QFileDialog dialog(parent, LangText(LangConst::main_savenzbfile), folder,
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
  return QFileDialog::getOpenFileNames(parent, LangText(LangConst::main_importnzbfiles), folder,
                                       QStringLiteral("NZB file (*.nzb *.rar *.zip *.gz)"));
}

QStringList QueueViewDialogs::OpenFiles(QWidget *parent, const QString &caption,
                                        const QString &folder, const QString &filter) {
  return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

void QueueViewDialogs::ShowError(QWidget *parent, const QString &text) {
  QMessageBox::critical(parent, QStringLiteral("Zendrik"), text);
}

void QueueViewDialogs::OpenFolder(const QString &path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
