#pragma once

#include <QString>

class QMainWindow;
class QWidget;

// The strip that holds a tab's toolbars (rows the layout in config.zdk
// places): a main window used as a plain widget, with an empty centre of no
// height. It offers no menu of its own: Qt's menu of the strip would list the
// toolbars by their titles, which they do not have, and the tabs have their
// own commands to show or hide their toolbars. A bar whose controls do not
// all fit stands in a row of its own, so that its ">>" opens; while it is
// open the strip grows to show the opened rows.
QMainWindow *NewToolbarDock(QWidget *parent, const QString &name);
