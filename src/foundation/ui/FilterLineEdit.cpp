/*
 * Lets the line edit handle the double click before the signal goes out, so a slot that changes
 * the text has the last word.
 */
#include "foundation/ui/FilterLineEdit.h"

void FilterLineEdit::mouseDoubleClickEvent(QMouseEvent *event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit doubleClicked();
}
