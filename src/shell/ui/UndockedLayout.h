#pragma once

class IniFile;
class QString;
class QWidget;

// The layout an undocked tab's window keeps in misc/undocked.zdk besides its
// placement, in the tab's section ("nzbsearch", "xpat", ...): the toolbars
// (<prefix><n>DockRow, <prefix><n>DockPos), the widths of its search, group
// and filter boxes, the widths, positions and visibility of its list's
// columns (Column<i>Width, Column<i>Position, Column<i>Visible) and, for the
// explorer, the folder panel (ExpFoldersWidth, ExpFoldersVisible). The
// components are found by name inside the window (letter case aside); a key
// the file lacks leaves its component as it is.
void SaveUndockedLayout(IniFile &ini, const QString &section, QWidget *window);
void RestoreUndockedLayout(const IniFile &ini, const QString &section, QWidget *window);
