#pragma once

class QString;
class QWidget;

// The text the desktop's task bar shows for the program: the main window's
// icon name (_NET_WM_ICON_NAME on X11), kept apart from its title. The
// status update of every second sets it; an empty text leaves it as it is.
void SetApplicationTitle(QWidget *window, const QString &text);
