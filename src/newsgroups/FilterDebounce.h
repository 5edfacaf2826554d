#pragma once

#include <QObject>
#include <QTimer>

// The filter timer shared by the newsgroup and the XPAT filter boxes: every
// change restarts it, and 500 ms after the last change the list whose box
// changed last is filtered (an earlier box's text stays unapplied until it
// changes again).
class FilterDebounce : public QObject {
  Q_OBJECT
public:
  enum class Target { None = 0, Newsgroups = 1, Xpat = 4 };
  Q_ENUM(Target)

  explicit FilterDebounce(QObject *parent = nullptr);

  void changed(Target target);
  Target pending() const { return m_pending; }
  // Runs the pending filter now (tests; the timer does it otherwise).
  void runNow();
  void setInterval(int ms) { m_timer.setInterval(ms); }

signals:
  void run(FilterDebounce::Target target);

private:
  QTimer m_timer;
  Target m_pending = Target::None;
};
