/*
 * Tests the Shift flag alone, so Shift held together with Ctrl counts too.
 */
#include "foundation/ui/KeyboardState.h"

#include <QGuiApplication>

bool IsShiftDown() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
