#include "foundation/ui/KeyboardState.h"

#include <gtest/gtest.h>

// The offscreen platform has no keyboard, so no modifier can be held; the
// routines must answer without an event to look at.
TEST(KeyboardState, NoModifierHeldWithoutAKeyboard) {
  EXPECT_FALSE(IsShiftDown());
  EXPECT_FALSE(IsCtrlDown());
}
