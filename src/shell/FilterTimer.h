#pragma once

#include <QObject>
#include <QTimer>

// The one filter timer of the main window's three filter boxes: every change
// of a box (or its toggle) restarts it, and 500 ms after the last change the
// list of the box changed last is filtered; a box changed earlier keeps its
// text unapplied until it changes again.
class FilterTimer : public QObject {
  Q_OBJECT
public:
  enum Target { Newsgroups = 1, DownloadQueue = 2, XpatResults = 4 };

  explicit FilterTimer(QObject *parent = nullptr);

  // A box of this target changed (`PendingFilter` := target, timer restarted).
  void changed(Target target);
  int PendingFilter() const { return m_pending; }
  bool waiting() const { return m_timer.isActive(); }
  void setInterval(int ms) { m_timer.setInterval(ms); }

signals:
  // The filter run for the pending target (`OnFiltertimerTimer`).
  void filterDue(FilterTimer::Target target);

private:
  QTimer m_timer;
  int m_pending = 0;
};
