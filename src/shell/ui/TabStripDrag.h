#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QTabBar;

// Moves the tabs of a tab strip by dragging, in place of the strip's own
// movable tabs. The strip's own handling divides by the width of the tab it
// pressed, which is 0 once that tab was hidden or taken away meanwhile; so
// the strip stays non-movable, the tabs are moved here as the mouse passes
// over them, and what a release outside the strip leads to runs only after
// the strip has finished with that release.
class TabStripDrag : public QObject {
  Q_OBJECT

public:
  // Released: the drag that began on the tab at index `from` (now at the
  // current index) ended outside the strip at `globalPos`; called from the
  // event loop, never inside the strip's own mouse handling.
  using Released = std::function<void(int from, const QPoint &globalPos)>;
  TabStripDrag(QTabBar *strip, Released released);

  // The index the dragged tab had when its drag began; -1 outside a drag.
  int startIndex() const { return m_startIndex; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool staysOnDragged(int current, int target, const QPoint &at) const;

  QTabBar *m_strip;
  Released m_released;
  int m_startIndex = -1;
  QPoint m_pressAt;
  bool m_moved = false; // past the system's drag distance
};
