/*
 * Builds the job for a dropped file: its folder becomes UnrarDir, and an ".sfv" ending in any case
 * sets NoPar2Index.
 */
#include "postprocess/DroppedPar2Job.h"

#include "postprocess/Par2Names.h"

TPar2Job DroppedPar2Job(const QString &FilePath) {
  TPar2Job job;
  job.FilePath = FilePath;
  job.CollectionName = QStringLiteral("temp");
  job.UnrarDir = Par2FolderOf(FilePath);
  job.NoPar2Index = FilePath.endsWith(QLatin1String(".sfv"), Qt::CaseInsensitive);
  return job;
}
