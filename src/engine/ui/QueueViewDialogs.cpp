#include "engine/ui/QueueViewDialogs.h"

#include "foundation/LangConsts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

bool QueueViewDialogs::ConfirmDelete(QWidget *parent, bool &showAgain) {
  QMessageBox box(QMessageBox::Warning, LangText(LangConst::str_confirm_dialog_caption),
                  LangText(LangConst::main_deletefiles), QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setObjectName(QStringLiteral("bsSkinMessage1"));
  auto *again = new QCheckBox(LangText(LangConst::str_dialog_showagain), &box);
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

int QueueViewDialogs::TitleRoomWidth(const QWidget *dialog, const QString &caption) {
  // Title bars draw the caption in a bold face, often larger than the
  // dialog's text, beside the window icon and three buttons.
  QFont font = dialog->font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) * 5 / 4 + TitleBarFrameWidth;
}

bool QueueViewDialogs::EnterText(QWidget *parent, const QString &caption, const QString &prompt,
                                 bool password, QString &text) {
  QInputDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("EnterTextDialog"));
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setTextValue(text);
  // A short prompt makes a narrow dialog, whose title the window manager
  // cuts; the dialog's layout takes its width from the line edit.
  if (auto *edit = dialog.findChild<QLineEdit *>()) {
    const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    edit->setMinimumWidth(TitleRoomWidth(&dialog, caption) - margins.left() - margins.right());
  }
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  text = dialog.textValue();
  return true;
}

bool QueueViewDialogs::Rename(QWidget *, TRenameValues &) {
  return false; // the rename window is the main window's (MainQueueDialogs)
}

QString QueueViewDialogs::SaveNzbFile(QWidget *parent, const QString &folder,
                                      const QString &proposed) {
  QFileDialog dialog(parent, LangText(LangConst::main_savenzbfile), folder,
                     LangText(LangConst::main_nzbfilefilter) + QStringLiteral(" (*.nzb)"));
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
                                       LangText(LangConst::main_nzbfilefilter) +
                                           QStringLiteral(" (*.nzb *.rar *.zip *.gz)"));
}

QStringList QueueViewDialogs::OpenFiles(QWidget *parent, const QString &caption,
                                        const QString &folder, const QString &filter) {
  return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

void QueueViewDialogs::ShowError(QWidget *parent, const QString &text) {
  QMessageBox::critical(parent, LangText(LangConst::str_error_dialog_caption), text);
}

void QueueViewDialogs::OpenFolder(const QString &path) {
  // A folder that is not there (yet), or a desktop with no file manager, is
  // said rather than nothing.
  QString problem;
  if (!QFileInfo(path).isDir()) {
    problem = LangText(LangConst::explorer_folder_missing).arg(path);
  } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
    problem = LangText(LangConst::explorer_open_failed).arg(path);
  }
  if (problem.isEmpty()) {
    return;
  }
  // Not waited for: the folder's command has nothing to do after it.
  auto *box = new QMessageBox(QMessageBox::Warning, LangText(LangConst::str_warning_dialog_caption),
                              problem, QMessageBox::Ok, QApplication::activeWindow());
  box->setObjectName(QStringLiteral("OpenFolderProblem"));
  box->setTextFormat(Qt::PlainText); // folder names
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
