#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Holds a widget's repaints to about two per interval while changes come
// faster than that: a paint that follows the one before within the interval
// turns the widget's updates off until the interval is over, when they come
// back on with one repaint of everything that changed meanwhile. A lone
// change is painted at once, and an idle widget is never repainted.
//
// With a busy queue (hundreds of rows changing or leaving per second) each
// repaint lays out and shapes the text of every visible cell again; the
// painting then cost the main thread more than everything else it did.
class PaintThrottle : public QObject {
public:
  // Watched: the widget whose paints are counted (a view's viewport);
  // Target: the widget whose updates are held (the view, with its header
  // and scroll bars), the throttle's parent. MayHold: false while nothing
  // may be held back (in-place editing, say).
  PaintThrottle(QWidget *Watched, QWidget *Target, int IntervalMs,
                std::function<bool()> MayHold = {});
  bool holding() const { return m_held; }

protected:
  bool eventFilter(QObject *Object, QEvent *Event) override;

private:
  void hold();
  void release();

  QWidget *m_target;
  QElapsedTimer m_sinceLastPaint;
  QTimer m_hold;    // after the paint under way, not inside it
  QTimer m_release; // the interval's end
  std::function<bool()> m_mayHold;
  bool m_held = false; // the updates are off by this throttle
};
