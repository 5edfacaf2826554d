#pragma once

#include <QList>
#include <QString>

// The timed pause ("Pause for"): a length in seconds counted down once a
// second; while it runs the Pause button's hint carries the countdown line,
// and when it ends the Pause button is released.
class TimedPause {
public:
  // The built-in lengths of the "Pause for" menus, in seconds.
  static inline const QList<int> MenuSeconds = {300, 900, 1800, 3600, 7200, 10800, 14400, 18000};

  // Starts (or restarts) a pause of `seconds`; the caller sets Pause down.
  void start(int seconds);
  // "Disable": stops the count; the Pause button stays as it is.
  void disable();
  // One second. True when the pause has just ended (the caller releases Pause).
  bool tick();

  // The hint with the countdown line of `left` seconds in place of any earlier
  // one: hint cut before its first CR LF, then CR LF and the countdown.
  static QString hintWithCountdown(const QString &hint, int left);
  static QString withoutCountdown(const QString &hint);
  // "[1 hour, 29 minutes remaining]" and friends (never translated).
  static QString countdownText(int left);

  // The custom length typed in the input dialog: a non-empty run of the
  // digits 0 to 9 after trimming, within the countdown's range. False for any
  // other answer.
  static bool IsDigits(const QString &S);
  static bool parseCustomMinutes(const QString &answer, int *minutes);

  bool TimedPauseActive = false;
  int TimedPauseSeconds = 0;
  int TimedPauseElapsed = 0;
  QString PauseHint; // the Pause button's hint as the window shows it
  QString BaseHint;  // the hint without any countdown (set by the window)
};
