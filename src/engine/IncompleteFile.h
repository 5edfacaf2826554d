#pragma once

#include "foundation/HistoryEntryText.h"

#include <QList>
#include <QString>

// A file of a collection that was decoded without all its parts (parts
// given up, or never posted).
struct TIncompleteFile {
  QString Name;
  int MissingParts = 0;
  int Parts = 0;

  // "name (n of m parts missing)", in English (the log, the history)
  QString text() const { return IncompleteFileText(Name, MissingParts, Parts); }
};

// A collection of this run with files decoded without all their parts.
struct TIncompleteCollection {
  QString Name;
  QList<TIncompleteFile> Files;
};
