#pragma once

// Whether the Shift key is held at this moment (asks the window system, not
// the last event), e.g. to import dropped files paused.
bool IsShiftDown();
