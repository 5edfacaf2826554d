/*
 * Builds a message box from a start-up notice and opens it window-modal, returning at once; the
 * user's choice arrives later through the finished signal.
 */
#include "shell/ui/StartupNoticeBox.h"

#include "foundation/LangConsts.h"

#include <QCheckBox>
#include <QMessageBox>

QMessageBox *ShowStartupNotice(QWidget *owner, const TStartupNotice &notice, TOptions &options) {
  auto *box = new QMessageBox(
      notice.Error ? QMessageBox::Critical : QMessageBox::Warning,
      LangText(notice.Error ? LangConst::str_error : LangConst::str_warning_dialog_caption),
      notice.Text, QMessageBox::Ok, owner);
  box->setObjectName(QStringLiteral("StartupNoticeDialog"));
  box->setTextFormat(Qt::PlainText); // folder names
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (notice.ShowAgain != nullptr) {
    auto *notAgain = new QCheckBox(LangText(LangConst::str_dialog_notagain), box);
    notAgain->setObjectName(QStringLiteral("notagain_checkbox"));
    box->setCheckBox(notAgain);
    const auto setting = notice.ShowAgain;
    // This runs after the function has returned: options is held by reference and must outlive the
    // box. setting points to the TOptions member to write, which becomes false when the box is
    // ticked.
    QObject::connect(box, &QMessageBox::finished, box,
                     [&options, setting, notAgain] { options.*setting = !notAgain->isChecked(); });
  }
  box->open();
  return box;
}
