#pragma once

#include <QString>

class QMainWindow;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

// Pieces both tabs of the news server's own search build alike.
namespace TabControls {

// A toolbar dock of a tab: its toolbars sit in rows that the window layout
// of config.zdk places.
QMainWindow *dock(QWidget *parent, const QString &name);
// A toolbar added to the dock's top area.
QToolBar *toolbar(QMainWindow *dock, const QString &name);
QToolButton *button(QToolBar *bar, const QString &name, const QString &text,
                    const QString &hint = {}, bool checkable = false);
// Left clicks on a header column of a sorting list cycle it ascending,
// descending, then unsorted: the rows in the order they arrived, with no
// sort indicator. Another column starts at ascending.
void cycleSortOnHeaderClicks(QTreeView *tree);

} // namespace TabControls
