#pragma once

#include "postprocess/Par2Digest.h"

#include <QString>
#include <QStringList>

#include <memory>

class TPar2;
struct TPar2Row;

// One command of the PAR2 list for the post-processing thread, appended to
// Par2Commands under Par2CommandLock.
struct TPar2Command {
  // SetPassword: the set takes the row's archive password (typed in the
  // list), as SetUnrarFolder takes its folder.
  enum : int { Delete = 1, Repair = 2, Unrar = 3, SetUnrarFolder = 4, SetPassword = 5 };
  int Command = 0;
  TPar2 *Par2Set = nullptr; // the row's set
  TPar2Row *Node = nullptr; // the row
};

// The job being processed: the 13 strings of a TPar2Job, parsed.
struct TCurrentFile {
  TPar2Digest Digest{}; // zero when the job carries none
  QString CollectionId;
  QString DigestText;
  QString FilePath;
  QString CrcText;
  QString ExecuteCommand;
  QString CollectionName;
  QString UnrarDir;
  QString Password;
  qint64 CollectionBytes = 0;
  quint8 Kind = 0;
  quint8 Unpack = 0; // 0, 1, or another value that leaves the row's choice
  bool LastOfCollection = false;
  quint8 DeleteArchives = 0;
  bool SfvAllowed = false;
  bool RefundEligible = false;
};

// The 13 fields of a job, in order.
enum TPar2JobField : int {
  JobFilePath = 0,
  JobFileMD5,
  JobCollectionId,
  JobLastOfCollection,
  JobKind,
  JobUnpack,
  JobCollectionName,
  JobPassword,
  JobUnrarDir,
  JobDeleteArchives,
  JobExecuteCommand,
  JobNoPar2Index,
  JobExtra,
};

// The digest text of a producer without a digest.
inline const QString NoDigestText = QStringLiteral("aaaaaaaaaaaaaaaa");

// Fills a TCurrentFile from the 13 strings. Every job starts from a clean
// record: a job without a well-formed digest has none (it never inherits the
// previous job's).
TCurrentFile ParsePar2Job(const QStringList &Job);

// The 13 strings of a job for a file the user dropped on or imported into
// the PAR2 list (".par2" and ".sfv" files).
QStringList DroppedPar2Job(const QString &FilePath);
