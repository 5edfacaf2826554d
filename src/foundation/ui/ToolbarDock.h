#pragma once

#include <QString>

class QMainWindow;
class QWidget;

// The strip that holds a tab's toolbars (rows the layout in config.zdk
// places): a main window used as a plain widget, with an empty centre of no
// height. It offers no menu of its own: Qt's menu of the strip would list the
// toolbars by their titles, which they do not have, and the tabs have their
// own commands to show or hide their toolbars.
QMainWindow *NewToolbarDock(QWidget *parent, const QString &name);
