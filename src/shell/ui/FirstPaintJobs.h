#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Work a window needs soon but not for its first picture: the jobs run
// from the event loop a moment after the watched widget's first paint, one
// job per turn of the loop, so that input and commands that came meanwhile
// are answered before and between them. A job added later runs at the next
// turn. A job whose context is gone is dropped.
class FirstPaintJobs : public QObject {
  Q_OBJECT
public:
  // How long the first job waits after the first paint has ended.
  static constexpr int SettleMs = 50;

  explicit FirstPaintJobs(QWidget *watched);

  void add(QObject *context, std::function<void()> job);
  bool painted() const { return m_painted; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Job {
    QPointer<QObject> context;
    std::function<void()> run;
  };
  void runNext();

  QList<Job> m_jobs;
  bool m_painted = false;
  bool m_scheduled = false;
};
