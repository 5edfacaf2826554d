#pragma once

#include <QList>
#include <QString>

// A file of a collection that was decoded without all its parts (parts
// given up, or never posted).
struct TIncompleteFile {
  QString Name;
  int MissingParts = 0;
  int Parts = 0;

  // "name (n of m parts missing)"
  QString text() const {
    return QStringLiteral("%1 (%2 of %3 parts missing)").arg(Name).arg(MissingParts).arg(Parts);
  }
};

// A collection of this run with files decoded without all their parts.
struct TIncompleteCollection {
  QString Name;
  QList<TIncompleteFile> Files;
};
