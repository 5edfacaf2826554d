#pragma once

#include "engine/archive/UnrarProgram.h"

#include <QString>
#include <QStringList>

class ExtractionPlacements;
class PostProcessHooks;
class RarArchive;

// The settings the extraction reads (a snapshot taken before the step).
struct RarExtractSettings {
  bool RenameExistingFiles = true; // wins over overwriting
  bool OverwriteExistingFiles = false;
  bool DeleteUnraredFiles = true;
  bool CreateDirArchiveName = false;
  bool DeleteEmptyFolder = true;
  bool PauseWhileUnraring = false;
  QStringList MovePatterns;   // lower-cased masks: moved to the extraction folder
  QStringList DeletePatterns; // lower-cased masks: deleted after a good extraction
  // RARLAB's unrar (installed: found on PATH); empty: libarchive and unar.
  QString UnrarPath = UnrarProgram::installed();
  // The record of the entries moved into place (ExtractionPlacements);
  // empty: none kept.
  QString PlacementsFile;
};

// One set to extract, as the post-processing thread knows it.
struct RarExtractJob {
  QString Folder;          // the set's folder
  QStringList Files;       // the set's file names, in set order
  QStringList JoinedFiles; // files joined from split pieces (moved when nothing is unrared)
  QStringList OtherFiles;  // further files of the collection (for the clean-up patterns)
  QString UnrarDir;        // extraction folder; empty: the set's folder
  QString Password;
  QString CollectionName;
  QString DownloadDir;    // the collection's download folder
  int DeleteArchives = 0; // 0 as DeleteUnraredFiles says, 1 delete, 2 keep
  QString ExecuteCommand;
  // Not empty: only these first volumes (paths) are extracted, as when a set
  // is tried again with another password.
  QStringList FirstVolumes;
};

// Extracts a set's RAR archives (every first volume in the set) into the
// extraction folder with the replace policy, the set's password (then the
// password list), and on success deletes the archives and applies the
// clean-up patterns to the set's own files, then runs the collection's
// command. Every failure (CRC, a missing volume, a wrong or missing
// password, an existing file) fails the set; nothing is deleted then.
// True when an extraction failed for want of disk space: the set waits for
// its extraction rather than failing for good.
bool WaitsForDiskSpace(const QString &FailureReason);

// Removes what an extraction cut short by a crash left in these folders and
// the folders directly below them: the private folders unrar wrote into and
// the joined pieces of plain splits.
void RemoveExtractionLeftovers(const QStringList &Folders);

class RarExtractor {
public:
  RarExtractor(PostProcessHooks &hooks, const RarExtractSettings &settings)
      : m_hooks(hooks), m_settings(settings) {}

  enum class Result { Extracted, Failed, NothingToUnrar, Stopped };

  Result ExtractSet(const RarExtractJob &job);

  // Why the set failed (the first failure: volume and cause), for the verdict.
  QString FailureReason() const { return m_failureReason; }

private:
  // One log line for each ZIP or 7z archive among the set's files: the
  // program extracts none of them, and says so.
  void noteArchivesLeftAlone(const QString &folder, const QStringList &files);
  // The extraction folder for a volume: the set's folder, or UnrarDir (+ the
  // archive's base name with CreateDirArchiveName), created with its parents.
  QString UnrarDestination(const RarExtractJob &job, const QString &archiveBaseName);
  bool extractVolume(const RarExtractJob &job, const QString &volume);
  // The archive's events: password is the set's (empty: none), written
  // collects the entries that came out, badPassword tells a password fault.
  void attachEvents(RarArchive &rar, const QString &password, QStringList &written,
                    bool &badPassword, ExtractionPlacements &placed);
  void cleanUp(const RarExtractJob &job);
  void reportPercent(qint64 total, qint64 done);

  PostProcessHooks &m_hooks;
  RarExtractSettings m_settings;
  QString m_destination;
  QStringList m_extractedVolumes;
  bool m_failed = false;
  QString m_failureReason;
  int m_lastPercent = -1;
};
