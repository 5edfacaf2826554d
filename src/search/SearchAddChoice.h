#pragma once

#include <QString>

// What an "Add ..." entry of a result popup asks for, by the entry's tag:
// 0 add, 1 add paused, 2 add as first, 3 add as first paused, 4 play.
struct SearchAddChoice {
  bool First = false;
  bool Paused = false;
  bool Play = false;

  static SearchAddChoice fromTag(int tag) {
    SearchAddChoice c;
    c.First = tag == 2 || tag == 3 || tag == 4;
    c.Paused = tag == 1 || tag == 3 || tag == 4;
    c.Play = tag == 4;
    return c;
  }
  // The import job's option letters: "f" first, then "p" paused; play "fn".
  QString optionLetters() const {
    if (Play) {
      return QStringLiteral("fn");
    }
    return QString(First ? QStringLiteral("f") : QString()) +
           (Paused ? QStringLiteral("p") : QString());
  }
};
