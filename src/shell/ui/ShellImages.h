#pragma once

#include <QIcon>

// The images of the main window's tabs, toolbar, tray and status bar, by
// index, at 16 or 24 pixels. Drawn in code: a rounded tile in a colour of its
// own with a symbol, so the program carries no image files.
QIcon ShellImage(int index, int size);
