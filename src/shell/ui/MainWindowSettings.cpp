/*
 * Carries saved settings onto the widgets of a window and reads some back: column order,
 * status-bar panels, toolbar sizes and places, window placement and tab icons. Components are
 * looked up by object name or passed in, and a missing one is skipped. Sizes, column moves and
 * toolbar order are computed by helpers such as StatusbarPanelWidths and ToolbarDockOrder, while
 * the code here applies them to Qt. RectInside is the common base of the placement routines, and
 * KeepFrameOnScreen repeats FitFrameOnScreen while the window manager is still framing the window.
 */
#include "shell/ui/MainWindowSettings.h"

#include "foundation/IniFile.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "foundation/WindowSettings.h"
#include "shell/ui/StatusPanel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMargins>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// The index is the panel number: entry i goes with entry i of StatusbarPanelWidths, so the order
// must not change.
const char *const StatusPanelNames[8] = {"msb_speedlimit", "msb_speed",     "msb_speedgraph",
                                         "msb_queue",      "msb_eta",       "msb_transfered",
                                         "msb_freespace",  "msb_unrarspace"};

namespace {

// The tab icon is kept on the page widget, so it stays with its page when tabs are moved; the
// other two properties belong to the tab widget.
const char *const kTabIconProperty = "zendrikTabIcon";
const char *const kShowImagesProperty = "zendrikShowImages";
const char *const kSmallImagesProperty = "zendrikSmallImages";

QWidget *child(QWidget *window, const QString &name) {
  return window->findChild<QWidget *>(name);
}

} // namespace

void ApplyColumnPositions(QHeaderView *header, const QList<int> &Positions) {
  if (!header) {
    return;
  }
  // A column is a logical index and the moves are done one after another. Each move shifts other
  // sections, so the current place is asked for every time: once column 2 of three has moved to
  // place 0, column 0 is found at place 1.
  for (const auto &[column, position] : ColumnPositionMoves(Positions, header->count())) {
    header->moveSection(header->visualIndex(column), position);
  }
}

void ApplyStatusbarPanels(QWidget *window, const TOptions &options) {
  const std::array<int, 8> widths = StatusbarPanelWidths(options);
  for (int i = 0; i < 8; ++i) {
    QWidget *panel = child(window, QLatin1String(StatusPanelNames[i]));
    if (!panel) {
      continue;
    }
    if (widths[i] > 0) {
      // A status panel gives way down to what its text needs when the bar is
      // narrow; the speed graph's panel keeps its width.
      auto *status = qobject_cast<StatusPanel *>(panel);
      // Panel 2 holds the speed graph and takes the fixed width below. The others get a preferred
      // width with open limits, which also lifts a fixed width set earlier.
      if (status && i != 2) {
        status->setPreferredWidth(widths[i]);
        status->setMinimumWidth(0);
        status->setMaximumWidth(QWIDGETSIZE_MAX);
        status->resize(widths[i], status->height());
      } else {
        panel->setFixedWidth(widths[i]);
      }
      panel->show();
    } else {
      panel->hide();
    }
  }
  QWidget *graph = child(window, QStringLiteral("msb_speedgraph32"));
  QWidget *panel = child(window, QStringLiteral("msb_speedgraph"));
  if (!graph) {
    return;
  }
  if (widths[2] <= 0 || !panel) {
    graph->hide();
    return;
  }
  // The graph's geometry must be in its own parent's coordinates. Inside the panel that means
  // starting at 0,0; as a sibling of the panel, the panel's geometry fits as it is; under another
  // parent the corner is mapped across.
  QRect rect(panel->geometry());
  if (graph->parentWidget() == panel) {
    rect.moveTopLeft(QPoint(0, 0));
  } else if (graph->parentWidget() && panel->parentWidget() != graph->parentWidget()) {
    rect.moveTopLeft(panel->mapTo(graph->parentWidget(), QPoint(0, 0)));
  }
  rect.setWidth(widths[2]);
  graph->setGeometry(SpeedGraphRect(rect, graph->width()));
  graph->show();
  // When the graph is a sibling of the panel, the panel could otherwise cover it.
  graph->raise();
}

void SetMainToolbarMode(QToolBar *toolbar, int Mode, const TOptions &options) {
  if (!toolbar) {
    return;
  }
  const TToolbarModeSizes s =
      MainToolbarModeSizes(Mode, options.MainToolbarButtonWidth, options.MainToolbarButtonHeight);
  // Tests s.Mode, not the Mode passed in, because MainToolbarModeSizes has already dealt with
  // values out of range.
  toolbar->setToolButtonStyle(s.Mode == 0   ? Qt::ToolButtonTextUnderIcon
                              : s.Mode == 1 ? Qt::ToolButtonIconOnly
                                            : Qt::ToolButtonTextOnly);
  // A least height, not a fixed one: the toolbar's extension grows it to show
  // the buttons a narrow window has no room for.
  toolbar->setMinimumHeight(s.ToolbarHeight);
  toolbar->setMaximumHeight(QWIDGETSIZE_MAX);
  for (QAction *action : toolbar->actions()) {
    auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
    if (!button || action->isSeparator() || action->menu() || button->menu()) {
      continue;
    }
    // A caption wider than the button widens it, so no caption is cut in
    // any language.
    const int caption = button->fontMetrics().horizontalAdvance(action->text()) + 6;
    // With captions, a button 60 wide whose text takes 70 pixels becomes 76 wide; without captions
    // it stays at 60.
    const int width = s.Captions ? std::max(s.ButtonWidth, caption) : s.ButtonWidth;
    button->setFixedSize(width, s.ButtonHeight);
  }
}

void TidyMainToolbarDividers(QToolBar *toolbar) {
  if (!toolbar) {
    return;
  }
  // Decided from scratch in one pass from left to right; a divider's own earlier visibility is not
  // read, so the routine can be run again after any change. For small divider, hidden button,
  // small divider, button, small divider, the first and third dividers show and the second hides.
  // A big divider leaves lastWasSmall alone, so it does not separate two small ones.
  bool lastWasSmall = false;
  bool bigShown = false;
  for (QAction *c : toolbar->actions()) {
    const QString name = c->objectName();
    if (name.startsWith(QLatin1String("spacer_mali"))) {
      c->setVisible(!lastWasSmall);
      lastWasSmall = true;
    } else if (name.startsWith(QLatin1String("spacer_veliki"))) {
      c->setVisible(!bigShown);
      bigShown = true;
    } else if (c->isVisible()) {
      lastWasSmall = false;
    }
  }
}

void ApplyLanguageSizes(QWidget *mainWindow, TOptions &options) {
  // With no language loaded the user's sizes stay as they are. The copy comes first because both
  // calls below read the options it changes.
  if (!LanguageManager.LanguageCode.isEmpty()) {
    CopyLanguageSizes(LanguageManager, options);
  }
  SetMainToolbarMode(mainWindow->findChild<QToolBar *>(QStringLiteral("maintoolbar")),
                     options.MainToolbarMode, options);
  ApplyStatusbarPanels(mainWindow, options);
}

void RestoreToolbarDockPositions(const IniFile &ini, QWidget *window, const QString &Section,
                                 int Count) {
  QList<QToolBar *> bars;
  QList<int> rows, positions;
  for (int n = 1; n <= Count; ++n) {
    const QString name = Section + QString::number(n);
    auto *bar = window->findChild<QToolBar *>(name);
    // A missing toolbar is kept as a null entry, so that the three lists share one index. With n =
    // 2 and a Section of "bar" the keys are "bar2DockRow" and "bar2DockPos".
    bars << bar;
    rows << ini.readInteger(Section, name + QStringLiteral("DockRow"), bar ? bar->y() : 0);
    positions << ini.readInteger(Section, name + QStringLiteral("DockPos"), bar ? bar->x() : 0);
  }
  PlaceDockedToolbars(bars, rows, positions);
}

// The three lists run in parallel and must be equally long. The parent of the first toolbar
// present decides the way: in a QMainWindow they are docked anew, otherwise they are moved by
// pixels.
void PlaceDockedToolbars(const QList<QToolBar *> &bars, const QList<int> &rows,
                         const QList<int> &positions) {
  const std::vector<int> order = ToolbarDockOrder(rows, positions);
  auto *dock = [&]() -> QMainWindow * {
    for (QToolBar *bar : bars) {
      if (bar) {
        return qobject_cast<QMainWindow *>(bar->parentWidget());
      }
    }
    return nullptr;
  }();
  if (dock) {
    // Read before the toolbars are taken out, as a removed toolbar has no area to report. All of
    // them go back into the area of the first one.
    const Qt::ToolBarArea area = [&] {
      for (QToolBar *bar : bars) {
        if (bar) {
          return dock->toolBarArea(bar);
        }
      }
      return Qt::TopToolBarArea;
    }();
    // Everything is taken out before anything is added, so that the old order and breaks cannot
    // mix with the new ones.
    for (QToolBar *bar : bars) {
      if (bar) {
        dock->removeToolBarBreak(bar);
        dock->removeToolBar(bar);
      }
    }
    bool first = true;
    int row = 0;
    for (int i : order) {
      QToolBar *bar = bars.at(i);
      if (!bar) {
        continue;
      }
      // A break starts a new line when the stored row differs from that of the toolbar placed just
      // before. Rows 0, 0 and 26 give two toolbars on the first line and one on the second.
      if (!first && rows.at(i) != row) {
        dock->addToolBarBreak(area);
      }
      dock->addToolBar(area, bar);
      // removeToolBar hid the toolbar, and adding it again does not show it.
      bar->show();
      first = false;
      row = rows.at(i);
    }
    return;
  }
  for (int i : order) {
    if (QToolBar *bar = bars.at(i)) {
      bar->move(bar->x(), rows.at(i));
      bar->move(positions.at(i), bar->y());
    }
  }
}

// Stores pixel positions, x as DockPos and y as DockRow, which is what RestoreToolbarDockPositions
// reads. The keys of a toolbar that is not found keep their old values.
void SaveToolbarDockPositions(IniFile &ini, const QWidget *window, const QString &Section,
                              int Count) {
  for (int n = 1; n <= Count; ++n) {
    const QString name = Section + QString::number(n);
    if (auto *bar = window->findChild<QToolBar *>(name)) {
      ini.writeInteger(Section, name + QStringLiteral("DockPos"), bar->x());
      ini.writeInteger(Section, name + QStringLiteral("DockRow"), bar->y());
    }
  }
}

QRect PlacementOnScreen(const QRect &saved) {
  // The screen the rectangle lies on the most; none: the primary one.
  QScreen *best = QGuiApplication::primaryScreen();
  qint64 bestArea = 0;
  for (QScreen *screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(saved);
    // Screens that do not meet the rectangle give an area of 0 and never beat the primary one. The
    // product is taken in 64 bits so that it cannot overflow an int.
    const qint64 area = qint64(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (!best) {
    return saved;
  }
  return RectInside(saved, best->availableGeometry());
}

// A size of 2000x700 on an available area of 1920x1040 at 0,0 becomes 1920x700 with its top at
// 170. Without a primary screen the size is returned unchanged at 0,0.
QRect CentredPlacement(const QSize &size) {
  QScreen *primary = QGuiApplication::primaryScreen();
  if (!primary) {
    return QRect(QPoint(0, 0), size);
  }
  const QRect area = primary->availableGeometry();
  QRect placed(QPoint(0, 0), size.boundedTo(area.size()));
  placed.moveCenter(area.center());
  return RectInside(placed, area);
}

QRect RectInside(const QRect &rect, const QRect &area) {
  // The size is cut first, so that the upper bounds below cannot fall under the lower ones. In an
  // area 1920 wide from 0, a rectangle 400 wide at 1800 moves to 1520. The bound uses left plus
  // width because QRect::right() is one less.
  QRect inside(rect.topLeft(), rect.size().boundedTo(area.size()));
  inside.moveLeft(qBound(area.left(), inside.left(), area.left() + area.width() - inside.width()));
  inside.moveTop(qBound(area.top(), inside.top(), area.top() + area.height() - inside.height()));
  return inside;
}

namespace {

// The window manager frames a window only after it is shown, and may move it
// as it does: at each showing, and whenever its frame changes for a few
// moments after, the frame is brought inside the available area of its
// screen. What the program itself does to the window later is left alone.
class FrameOnScreenKeeper : public QObject {
public:
  static constexpr const char *kName = "zendrikFrameOnScreen";

  // The window is the parent, so the keeper is freed with it and m_window stays valid. A window
  // that is already visible is handled at once, since its Show event has passed.
  explicit FrameOnScreenKeeper(QWidget *window) : QObject(window), m_window(window) {
    setObjectName(QLatin1String(kName));
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &FrameOnScreenKeeper::tick);
    window->installEventFilter(this);
    if (window->isVisible()) {
      shown();
    }
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_window && event->type() == QEvent::Show) {
      shown();
    }
    return QObject::eventFilter(watched, event);
  }

private:
  // The thickness of the frame on each side. It does not depend on where the window is, so a move
  // by the user does not count as a change in tick().
  QMargins frame() const {
    const QRect f = m_window->frameGeometry();
    const QRect c = m_window->geometry();
    return QMargins(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(),
                    f.bottom() - c.bottom());
  }

  void shown() {
    m_frame = frame();
    FitFrameOnScreen(m_window);
    // A new showing starts the full count again.
    m_ticks = 0;
    m_timer.start();
  }

  void tick() {
    // 60 ticks of 50 ms make about three seconds of watching. The last tick still does its check.
    if (++m_ticks >= 60) {
      m_timer.stop();
    }
    if (m_window->isVisible() && frame() != m_frame) {
      m_frame = frame();
      FitFrameOnScreen(m_window);
    }
  }

  QWidget *m_window;
  QTimer m_timer;
  QMargins m_frame; // as it was at the last fit
  int m_ticks = 0;  // since the showing
};

} // namespace

void FitFrameOnScreen(QWidget *window) {
  if (!window->isWindow() || (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized |
                                                       Qt::WindowFullScreen)) != 0) {
    return;
  }
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  // The centre of the frame may lie on no screen; then the window's own screen is used.
  QScreen *screen = QGuiApplication::screenAt(frame.center());
  if (!screen) {
    screen = window->screen();
  }
  if (!screen) {
    return;
  }
  const QRect area = screen->availableGeometry();
  if (area.contains(frame)) {
    return;
  }
  // resize() takes the size without the frame, so the frame's share is subtracted. A frame of
  // 1936x1079 round a client of 1920x1040, on an available area of 1920x1040, gives a client of
  // 1904x1001. The minimum size wins over the fit, so such a window may still reach past the right
  // or bottom edge.
  const QSize margins = frame.size() - client.size();
  const QRect fitted = RectInside(frame, area);
  const QSize clientSize = (fitted.size() - margins).expandedTo(window->minimumSize());
  if (clientSize != client.size()) {
    window->resize(clientSize);
  }
  if (fitted.topLeft() != frame.topLeft()) {
    window->move(fitted.topLeft()); // a window's position is its frame's
  }
}

void KeepFrameOnScreen(QWidget *window) {
  // The keeper is found by name, as it has no Q_OBJECT for findChild to tell its type by. Only
  // direct children count, so the keeper of a child dialog is not taken for this window's.
  if (window && !window->findChild<QObject *>(QLatin1String(FrameOnScreenKeeper::kName),
                                              Qt::FindDirectChildrenOnly)) {
    new FrameOnScreenKeeper(window);
  }
}

void SetTabImages(QTabWidget *tabs, bool Show, bool Small) {
  if (!tabs) {
    return;
  }
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget *page = tabs->widget(i);
    // The icon is saved on the first pass only, before it can be cleared; saving again while icons
    // are hidden would store an empty one. An icon put on the tab afterwards is therefore replaced
    // by the saved one at the next call.
    if (!page->property(kTabIconProperty).isValid()) {
      page->setProperty(kTabIconProperty, QVariant::fromValue(tabs->tabIcon(i)));
    }
    tabs->setTabIcon(i, Show ? page->property(kTabIconProperty).value<QIcon>() : QIcon());
  }
  tabs->setIconSize(Small ? QSize(16, 16) : QSize(24, 24));
  tabs->setProperty(kShowImagesProperty, Show);
  tabs->setProperty(kSmallImagesProperty, Small);
}

bool TabImagesShown(const QTabWidget *tabs) {
  const QVariant v = tabs->property(kShowImagesProperty);
  // Until SetTabImages has run there is no property, and the icons count as shown.
  return v.isValid() ? v.toBool() : true;
}

bool TabImagesSmall(const QTabWidget *tabs) {
  const QVariant v = tabs->property(kSmallImagesProperty);
  // Without the property the current icon size decides: 16 is small, 24 is not.
  return v.isValid() ? v.toBool() : tabs->iconSize().height() <= 16;
}
