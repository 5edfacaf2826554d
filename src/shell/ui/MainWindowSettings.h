#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class IniFile;
class QHeaderView;
class QTabWidget;
class QToolBar;
class QWidget;
struct TOptions;

// The routines that carry settings onto a window's components, found by their
// object names. Each skips a component the window does not have. Main thread
// only.

// Column order of a tree: entry i of Positions is the saved place of column i
// (see ColumnPositionMoves).
void ApplyColumnPositions(QHeaderView *header, const QList<int> &Positions);

// The eight status-bar panels msb_speedlimit, msb_speed, msb_speedgraph,
// msb_queue, msb_eta, msb_transfered, msb_freespace, msb_unrarspace of
// `window`: width from Panel<i>width, hidden (width 0) unless Panel<i>Visible;
// the speed graph msb_speedgraph32 placed inside panel 2, or hidden with it.
void ApplyStatusbarPanels(QWidget *window, const TOptions &options);
extern const char *const StatusPanelNames[8];

// The main toolbar in a mode (0 icons and captions, 1 icons, 2 captions; any
// other value 0) with the button size of the settings. Buttons with a menu
// keep their size.
void SetMainToolbarMode(QToolBar *toolbar, int Mode, const TOptions &options);
// The main toolbar's dividers after a change of the buttons shown: a small
// divider ("spacer_mali") never follows another without a visible button
// between them (a leading one stays); the four big ones ("spacer_veliki")
// before the RSS button show as one, so neither the bar nor its extension
// shows dividers with nothing between them.
void TidyMainToolbarDividers(QToolBar *toolbar);

// The docked toolbars Section1 .. Section<Count> of `window` from [Section]:
// "<name>DockRow" (their Top) and "<name>DockPos" (their Left), defaults the
// current values. In a QMainWindow the toolbars are laid out again in row
// order with a break between rows; elsewhere they are moved.
void RestoreToolbarDockPositions(const IniFile &ini, QWidget *window, const QString &Section,
                                 int Count);
// The same placing of toolbars (null ones skipped) at their stored rows (Top)
// and positions (Left).
void PlaceDockedToolbars(const QList<QToolBar *> &bars, const QList<int> &rows,
                         const QList<int> &positions);
void SaveToolbarDockPositions(IniFile &ini, const QWidget *window, const QString &Section,
                              int Count);

// What follows the translation of the main window: a loaded language's
// toolbar button size and status-bar widths into the settings (the button
// size crosswise, see CopyLanguageSizes), then the toolbar mode of the
// settings and the status-bar panels again.
void ApplyLanguageSizes(QWidget *mainWindow, TOptions &options);

// A window's normal placement inside the available area of the screen it
// lies on the most: a larger one is made smaller, one partly outside is moved
// in, and one on no screen any more (a monitor was removed) goes onto the
// primary screen.
QRect PlacementOnScreen(const QRect &saved);
// A first window of that size (at most the available area) in the middle of
// the primary screen's available area.
QRect CentredPlacement(const QSize &size);
// The rectangle moved (and made smaller where needed) to lie inside area.
QRect RectInside(const QRect &rect, const QRect &area);
// The window's frame (title bar and borders included) brought inside the
// available area of its screen, the window made smaller where needed; a
// minimised, maximised or full-screen window is left alone.
void FitFrameOnScreen(QWidget *window);
// FitFrameOnScreen at each showing of the window and whenever its frame
// changes in the moments after (the window manager puts it round the window
// then). Once per window.
void KeepFrameOnScreen(QWidget *window);

// Icons on the tabs: none, 16 or 24 pixels. The icons are kept while hidden.
void SetTabImages(QTabWidget *tabs, bool Show, bool Small);
bool TabImagesShown(const QTabWidget *tabs);
bool TabImagesSmall(const QTabWidget *tabs);
