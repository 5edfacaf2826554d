#pragma once

#include <QString>
#include <QtGlobal>

// One row of the newsgroup list: a group of the server's LIST answer as
// allgroups.zdk keeps it.
struct TNewsgroupRecord {
  bool Checked = false; // the group is a favourite
  QString Name;
  qint64 ArticleCount = 0;
  bool PostingAllowed = false;
  bool operator==(const TNewsgroupRecord &) const = default;
};
