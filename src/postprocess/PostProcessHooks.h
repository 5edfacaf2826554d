#pragma once

#include <QString>

// What the repair and the extraction report to the post-processing thread
// that runs them: log lines, the set row's progress and unrar state, and the
// busy indication. The thread forwards them to the main thread. All calls
// come from the thread that runs the step.
class PostProcessHooks {
public:
  virtual ~PostProcessHooks() = default;

  // Log line with the post-processing tag; level 0 normal, 1 information, 2 error.
  virtual void Log(bool detail, const QString &text, quint8 level) = 0;
  // Progress code of the set row (1 unraring, 2 checking before repair,
  // 3 repairing, 4 repair successful, 5 repair failed, 6 nothing to unrar,
  // 7 moving joined file, 8 joined file moved) with its percentage.
  virtual void ReportProgress(int code, int percent) = 0;
  // Unrar state of the set row (2 unraring, 3 unrared, 4 unrar failed) and
  // whether the set is finished; with state 3, the folder the set's files
  // are in now (what the "Unrar complete" notice opens), empty when no RAR
  // set was there to extract: then no notice says "Unrar complete".
  virtual void ReportUnrarState(int state, bool finished, const QString &destination) {
    (void)state;
    (void)finished;
    (void)destination;
  }
  virtual void PauseDownloads() {}
  virtual void RestoreDownloads() {}
  virtual void ShowRepairing() {}
  virtual void ShowUnraring() {}
  virtual void ShowIdle() {}
  // True when the thread is told to stop (program exit): long steps end early.
  virtual bool StopRequested() const { return false; }
};

// Holds the busy indication (and, when asked, the downloads paused) for one
// step; both are given back on every way out, so a failing step never leaves
// the queue paused.
class PostProcessBusyScope {
public:
  enum Kind { Repairing, Unraring };
  PostProcessBusyScope(PostProcessHooks &hooks, Kind kind, bool pauseDownloads)
      : m_hooks(hooks), m_pause(pauseDownloads) {
    if (m_pause) {
      m_hooks.PauseDownloads();
    }
    if (kind == Repairing) {
      m_hooks.ShowRepairing();
    } else {
      m_hooks.ShowUnraring();
    }
  }
  ~PostProcessBusyScope() {
    if (m_pause) {
      m_hooks.RestoreDownloads();
    }
    m_hooks.ShowIdle();
  }
  PostProcessBusyScope(const PostProcessBusyScope &) = delete;
  PostProcessBusyScope &operator=(const PostProcessBusyScope &) = delete;

private:
  PostProcessHooks &m_hooks;
  bool m_pause;
};
