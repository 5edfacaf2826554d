/*
 * Copies two options by value, in the order the struct declares its fields.
 */
#include "foundation/WorkerTaskSettings.h"

#include "foundation/Options.h"

TWorkerTaskSettings TWorkerTaskSettings::fromOptions(const TOptions &o) {
  return {o.ArticleCacheSize, o.SkipFileIfExists};
}
