#pragma once

#include <QtGlobal>

struct TOptions;

// The settings a download worker copies at every task request.
struct TWorkerTaskSettings {
  qint64 ArticleCacheSize = 0;
  bool SkipFileIfExists = true;

  // Copies the fields from the settings record (main thread).
  static TWorkerTaskSettings fromOptions(const TOptions &options);
};
