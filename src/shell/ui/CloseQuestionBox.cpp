/*
 * Builds the translated question and runs it modally from a stack object, so the check box is read
 * after the answer but before the box goes away.
 */
#include "shell/ui/CloseQuestionBox.h"

#include "foundation/LangConsts.h"

#include <QCheckBox>

CloseQuestionBox::CloseQuestionBox(QWidget *owner)
    : QMessageBox(QMessageBox::Question, LangText(LangConst::main_closezendrik_caption),
                  LangText(LangConst::main_closezendrik_text), QMessageBox::Yes | QMessageBox::No,
                  owner) {
  setObjectName(QStringLiteral("CloseQuestionBox"));
  button(QMessageBox::Yes)->setText(LangText(LangConst::str_dlg_btn_yes));
  button(QMessageBox::No)->setText(LangText(LangConst::str_dlg_btn_no));
  setDefaultButton(QMessageBox::Yes);
  // Escape or closing the window therefore counts as No, although Enter takes Yes by default.
  setEscapeButton(QMessageBox::No);
  auto *notAgain = new QCheckBox(LangText(LangConst::str_dialog_notagain), this);
  notAgain->setObjectName(QStringLiteral("notagain_checkbox"));
  setCheckBox(notAgain);
}

bool CloseQuestionBox::askAgain() const {
  // A ticked box means stop asking, hence the negation.
  return !checkBox()->isChecked();
}

bool CloseQuestionBox::Ask(QWidget *owner, bool *askAgain) {
  CloseQuestionBox box(owner);
  const bool yes = box.exec() == QMessageBox::Yes;
  if (askAgain != nullptr) {
    *askAgain = box.askAgain();
  }
  return yes;
}
