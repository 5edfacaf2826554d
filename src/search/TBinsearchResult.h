#pragma once

#include <QString>
#include <QtGlobal>

// One row of the Binsearch result tree: a post, a collection, or a file of a
// fetched collection.
struct TBinsearchResult {
  QString Subject; // entities decoded
  QString SizeText;
  qint64 Size = 0;
  int Files = 1; // UnknownFiles: the service could not tell
  QString AgeText = QStringLiteral("99d");
  int AgeMinutes = 142560; // browse lists: the row's place on the page
  QString Group;
  float Percent = 100.0f;
  QString Id;
  bool Incomplete = false;
  QString Poster;
  QString NfoLink;        // '/viewnfo.php...', empty when none
  QString CollectionLink; // the collection's file list, empty when none
  bool PasswordProtected = false;

  static constexpr int UnknownFiles = 99999;
};
