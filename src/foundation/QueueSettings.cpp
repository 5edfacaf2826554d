/*
 * Takes a snapshot of the options the queue needs. Later changes to the options, TempDir included,
 * reach the queue's record only through another call of fromOptions.
 */
#include "foundation/QueueSettings.h"

#include "foundation/Options.h"

TQueueSettings TQueueSettings::fromOptions(const TOptions &o) {
  TQueueSettings s;
  s.FilenameMode = o.FilenameMode;
  s.AllowRootnodesSort = o.AllowRootnodesSort;
  s.Dblclicktogglesexpcoll = o.Dblclicktogglesexpcoll;
  s.DownloadQueueNZBSizeMode = o.DownloadQueueNZBSizeMode;
  s.DownloadQueueNZBSizeDecimal = o.DownloadQueueNZBSizeDecimal;
  s.DeleteUnraredFiles = o.DeleteUnraredFiles;
  s.Max_Path_Length = o.Max_Path_Length;
  s.BasedOnNZBName = o.BasedOnNZBName;
  s.CreateDirNZBName = o.CreateDirNZBName;
  s.TempDir = o.TempDir;
  return s;
}
