/*
 * Sets the visible rows of the boxes, skipping null entries; a limit of 0 becomes 1, 5000 becomes
 * 1000.
 */
#include "foundation/ui/DropDownLimit.h"

#include <QComboBox>

void ApplyDropDownLimit(const QList<QComboBox *> &boxes, int limit) {
  for (QComboBox *box : boxes) {
    if (box) {
      box->setMaxVisibleItems(qBound(1, limit, 1000));
    }
  }
}
