#pragma once

class TPar2thread;

// Shows a repair or an extraction on the tray, the taskbar and (when the
// settings say so) holds the pause button down, for as long as it lives.
// The destructor gives everything back, also when the step ends by an
// exception, so downloads never stay paused behind a failed step.
//
//   TPar2BusyScope busy(thread, TPar2BusyScope::Repairing);
//   ... run the par2 program ...
class TPar2BusyScope {
public:
  enum Kind { Repairing, Unraring };
  TPar2BusyScope(TPar2thread &Thread, Kind What);
  ~TPar2BusyScope();
  TPar2BusyScope(const TPar2BusyScope &) = delete;
  TPar2BusyScope &operator=(const TPar2BusyScope &) = delete;

private:
  TPar2thread &m_thread;
  bool m_paused = false;
};
