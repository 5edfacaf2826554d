#pragma once

#include <QString>

// One job of the import queue ImportJobs: an NZB file to be read and turned
// into a collection by the import thread.
struct TNZBImportJob {
  QString Name;
  QString NzbPath;
  // The job's options: to the front of the queue, paused, played while it
  // downloads.
  bool First = false;
  bool Paused = false;
  bool Play = false;
  bool FileIntoNzbDir = false; // move the NZB into NZBDir afterwards
  QString DownloadDir;         // may hold "$GROUP"
  QString UnrarDir;            // may hold "$GROUP"
  QString ExecuteCommand;      // empty: DefaultExecuteCommand
  bool Unpack = false;         // extract after download
  QString Password;            // empty: from the file name or the NZB
  bool NoRefund = false;       // never eligible for a refund
  // The NZB archive (.nzb.gz, .zip, .rar) the file came from, to be removed
  // with it after the import: it goes only once the saved queue holds what
  // it brought. Empty: none.
  QString ArchivePath;

  // Takes the options letters: "f" first, "p" paused, "n" play, any case.
  void setOptionLetters(const QString &letters) {
    const QString lower = letters.toLower();
    First = lower.contains(QLatin1Char('f'));
    Paused = lower.contains(QLatin1Char('p'));
    Play = lower.contains(QLatin1Char('n'));
  }
};
