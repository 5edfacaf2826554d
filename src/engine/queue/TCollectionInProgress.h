#pragma once

#include <QString>

// The collection whose segment was handed out last (status block, taskbar
// progress); cleared when a queue pass hands out nothing.
struct TCollectionInProgress {
  QString Name;
  qint64 Total = 0;
  qint64 Remaining = 0;

  void clear() { *this = {}; }
  bool operator==(const TCollectionInProgress &) const = default;
};
