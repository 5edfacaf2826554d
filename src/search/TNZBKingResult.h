#pragma once

#include <QString>
#include <QtGlobal>

// One row of the NZBKing result tree: a posting of a result page, or a file
// of a fetched collection under its posting.
struct TNZBKingResult {
  QString Subject;  // entities decoded
  QString SizeText; // empty on file rows
  qint64 Size = 0;
  QString AgeText = QStringLiteral("99d");
  int AgeMinutes = 142560;
  QString Group;
  float Percent = 100.0f;
  QString Id; // sent back when the NZB is asked for
  bool Incomplete = false;
  QString Poster;
  QString NfoLink;        // '/nfo:...', empty when there is none
  QString CollectionLink; // '/details:...', empty when there is none
};
