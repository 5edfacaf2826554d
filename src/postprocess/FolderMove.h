#pragma once

#include <QString>

#include <functional>

// A collection's download folder moved to the folder its new name gives
// (an extraction folder inside it goes with it). The queue
// asks for it; the post-processing thread does it between two jobs, so no
// check, repair or extraction works in the folder meanwhile, and the paths
// of its sets and queued jobs follow the folder.
struct TFolderMove {
  enum class Outcome { Moved, Failed, Later };

  QString CollectionId;
  QString From; // both end in '/'
  QString To;
  // Main thread: true while nothing is fetched or decoded into From.
  std::function<bool()> MayMove;
  // Main thread: the outcome; Failed with the reason, the folders where they
  // were; Later when MayMove said no.
  std::function<void(Outcome, const QString &why)> Done;
};

// Renames the folder from to to on the disk, making to's parent first. It
// never replaces anything: a to that holds files makes it fail, an empty one
// is taken. Empty on success, else why not (from stays as it was).
QString MoveFolderOnDisk(const QString &from, const QString &to);

// The path under to that path was under from (from itself included); any
// other path as it is.
QString RebasedPath(const QString &path, const QString &from, const QString &to);
