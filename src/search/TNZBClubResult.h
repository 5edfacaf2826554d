#pragma once

#include <QString>
#include <QtGlobal>

// One row of the NZBClub result list: a posting of the service.
struct TNZBClubResult {
  qint64 Size = 0;
  qint64 AgeMinutes = 0;
  float Percent = 100.0f;
  int Files = 0;
  QString Subject;
  QString SizeText;
  QString AgeText;
  QString Group;
  QString Poster;
  QString NzbLink;    // site path of the NZB file
  QString GroupLink;  // site path listing the newsgroup's posts
  QString PosterLink; // site path listing the poster's posts
  QString ViewLink;   // site path of the detail page, which holds the NFO
  bool Incomplete = false;
  bool PasswordProtected = false;
  bool HasNfo = false;
  bool Problem = false;
  bool Warning = false;
};
