#pragma once

#include <QString>
#include <QtGlobal>

// One row of the NZBSearch result list: a posting of the service.
struct TNZBSearchResult {
  QString Subject;
  qint64 Size = 0;
  QString SizeText;
  int Files = 0;
  QString AgeText;
  qint64 AgeMinutes = 0;
  QString Group;
  QString Poster;
  QString NzbLink;         // site path of the NZB file (the subject's link)
  QString GroupLink;       // site path listing the newsgroup's posts
  QString PosterLink;      // site path listing the poster's posts
  bool Incomplete = false; // the file count is followed by "(-": parts missing
  bool PasswordProtected = false;
};
