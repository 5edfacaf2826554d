#include "shell/ui/ErrorBox.h"

#include "shell/ProgramIdentity.h"

QMessageBox *ShowErrorBox(QWidget *owner, const QString &text, const QString &caption,
                          QMessageBox::Icon icon) {
  auto *box = new QMessageBox(icon, caption.isEmpty() ? programTitleAndVersion() : caption, text,
                              QMessageBox::Ok, owner);
  box->setTextFormat(Qt::PlainText); // outside text (file names, SQLite's reasons) stays text
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  return box;
}
