#pragma once

#include <QString>
#include <QtGlobal>

// One row of the NZBIndex result list: a posting of the service.
struct TNZBIndexResult {
  QString Subject;
  qint64 Size = 0;
  QString SizeText; // as the page shows it, without ","
  int Files = 0;
  QString AgeText;
  int AgeHours = 0;
  QString Group;
  float Percent = 0.0f;
  QString Id; // sent in the NZB request
  bool Incomplete = false;
  QString Poster;
  QString NfoLink;
  bool PasswordProtected = false;
};
