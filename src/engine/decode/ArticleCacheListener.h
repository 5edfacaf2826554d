#pragma once

#include <QString>

// Told what happens to the article cache's entries, after the fact and
// outside the cache's own lock (except where the caller of the cache holds
// it). Calls come from any thread that uses the cache.
class TArticleCacheListener {
public:
  virtual ~TArticleCacheListener() = default;
  // Part PartNumber of the file has been added.
  virtual void ArticleCached(const QString &FileId, int PartNumber) = 0;
  // Every entry of the file is to be dropped (the file was decoded or deleted).
  virtual void ArticlesDiscarded(const QString &FileId) = 0;
  // The whole cache went to its part files (shut-down).
  virtual void CacheFlushed() = 0;
};
