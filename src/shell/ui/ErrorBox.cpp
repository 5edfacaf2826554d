/*
 * Chooses a translated caption by icon and shows a plain-text message box that returns control to
 * the caller at once.
 */
#include "shell/ui/ErrorBox.h"

#include "foundation/LangConsts.h"

QString MessageBoxCaption(QMessageBox::Icon icon) {
  switch (icon) {
  case QMessageBox::Critical:
    return LangText(LangConst::str_error_dialog_caption);
  case QMessageBox::Warning:
    return LangText(LangConst::str_warning_dialog_caption);
  case QMessageBox::Question:
    return LangText(LangConst::str_confirm_dialog_caption);
  // Also covers a box without an icon, so the caption is never left unchosen.
  default:
    return LangText(LangConst::str_information_dialog_caption);
  }
}

QMessageBox *ShowErrorBox(QWidget *owner, const QString &text, const QString &caption,
                          QMessageBox::Icon icon) {
  auto *box = new QMessageBox(icon, caption.isEmpty() ? MessageBoxCaption(icon) : caption, text,
                              QMessageBox::Ok, owner);
  box->setTextFormat(Qt::PlainText); // outside text (file names, SQLite's reasons) stays text
  // Callers must not use the returned pointer after the box has closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  return box;
}
