/*
 * Counts a timed pause in calls of tick and keeps the time left as a second line of PauseHint. The
 * first CR LF marks where that line begins, so each tick can cut the old one and append the new. A
 * pause ends through tick or disable; neither touches the Pause button itself.
 */
#include "shell/TimedPause.h"

#include <climits>

void TimedPause::start(int seconds) {
  TimedPauseElapsed = 0;
  TimedPauseActive = true;
  TimedPauseSeconds = seconds;
}

void TimedPause::disable() {
  TimedPauseElapsed = 0;
  TimedPauseActive = false;
  TimedPauseSeconds = 0;
  PauseHint = withoutCountdown(PauseHint.isEmpty() ? BaseHint : PauseHint);
}

bool TimedPause::tick() {
  if (!TimedPauseActive) {
    return false;
  }
  ++TimedPauseElapsed;
  const int left = TimedPauseSeconds - TimedPauseElapsed;
  PauseHint = hintWithCountdown(PauseHint.isEmpty() ? BaseHint : PauseHint, left);
  // With ">=", a pause of 0 seconds ends at its first tick.
  if (TimedPauseElapsed >= TimedPauseSeconds) {
    PauseHint = withoutCountdown(PauseHint);
    TimedPauseActive = false;
    TimedPauseElapsed = 0;
    return true;
  }
  return false;
}

QString TimedPause::withoutCountdown(const QString &hint) {
  const qsizetype at = hint.indexOf(QStringLiteral("\r\n"));
  return at >= 0 ? hint.left(at) : hint;
}

QString TimedPause::hintWithCountdown(const QString &hint, int left) {
  return withoutCountdown(hint) + QStringLiteral("\r\n") + countdownText(left);
}

QString TimedPause::countdownText(int left) {
  const int hours = left / 3600;
  QString text;
  if (hours >= 2) {
    text = QStringLiteral("[%1 hours, ").arg(hours);
  } else if (hours == 1) {
    text = QStringLiteral("[1 hour, ");
  } else {
    text = QStringLiteral("[");
  }
  // Minutes beyond the whole hours, seconds dropped: 5340 seconds are 89 minutes, so 1 hour and 29
  // minutes; 59 seconds show as 0 minutes.
  const int minutes = hours == 0 ? left / 60 : left / 60 - hours * 60;
  text += minutes == 1 ? QStringLiteral("%1 minute remaining]").arg(minutes)
                       : QStringLiteral("%1 minutes remaining]").arg(minutes);
  return text;
}

bool TimedPause::IsDigits(const QString &S) {
  if (S.isEmpty()) {
    return false;
  }
  // QChar::isDigit would also accept the digits of other scripts.
  for (QChar c : S) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  return true;
}

bool TimedPause::parseCustomMinutes(const QString &answer, int *minutes) {
  const QString text = answer.trimmed();
  if (!IsDigits(text)) {
    return false;
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  // Keeps the minutes times 60 within an int: at most 35791394 minutes.
  if (!ok || value > INT_MAX / 60) {
    return false; // longer than the countdown can count
  }
  *minutes = int(value);
  return true;
}
