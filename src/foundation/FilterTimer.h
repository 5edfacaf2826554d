#pragma once

#include <QObject>
#include <QTimer>

// The one filter timer of the main window's filter boxes (newsgroups,
// download queue, XPAT results): every change of a box or its toggle
// restarts it, and 500 ms after the last change the list of the box changed
// last is filtered; a box changed earlier keeps its text unapplied until it
// changes again. The window owns it and hands it to the lists.
class FilterTimer : public QObject {
  Q_OBJECT
public:
  enum Target { None = 0, Newsgroups = 1, DownloadQueue = 2, XpatResults = 4 };
  Q_ENUM(Target)

  explicit FilterTimer(QObject *parent = nullptr);

  // A box of this target changed: it becomes the pending one and the 500 ms
  // count starts again.
  void changed(Target target);
  Target PendingFilter() const { return m_pending; }
  bool waiting() const { return m_timer.isActive(); }
  // The run the timer makes when it fires (`OnFiltertimerTimer`), now.
  void runNow();
  void setInterval(int ms) { m_timer.setInterval(ms); }

signals:
  // The pending target's list is to be filtered.
  void filterDue(FilterTimer::Target target);

private:
  QTimer m_timer;
  Target m_pending = None;
};
