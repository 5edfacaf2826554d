#pragma once

class QToolBar;

// A toolbar of a main window opens its ">>" extension over what lies beneath
// it (the tab strip, the list headers). With this the bar, while its
// extension is open, asks the window for the height of all its rows, so the
// window moves the rest down; closed, it takes its own height again.
void KeepRoomForToolbarExtension(QToolBar *bar);
