#pragma once

#include "foundation/LangConsts.h"

#include <QString>

// A text for both of its readers: the feed tab shows it in the window's
// language, the log keeps it in English like every other line.
struct RssText {
  QString Shown;
  QString Logged;

  bool isEmpty() const { return Logged.isEmpty(); }

  // A text of the language table with its values.
  template <typename... Values> static RssText of(LangConst id, const Values &...values) {
    if constexpr (sizeof...(Values) == 0) {
      return {LangText(id), LangEnglish(id)};
    } else {
      return {LangText(id).arg(values...), LangEnglish(id).arg(values...)};
    }
  }
  // A text that has one language only (a reason of the network layer, a
  // name).
  static RssText plain(const QString &text) { return {text, text}; }

  RssText operator+(const RssText &more) const {
    return {Shown + more.Shown, Logged + more.Logged};
  }
};
