#pragma once

#include <QString>
#include <QStringList>

// One job of the import list ImportJobs: ten strings in this order.
struct TNZBImportJob {
  QString Name;
  QString NzbPath;
  QString Options;        // letters "f" first, "p" paused, "n" play, any case
  QString FileIntoNzbDir; // "1": move the NZB into NZBDir afterwards
  QString DownloadDir;    // may hold "$GROUP"
  QString UnrarDir;       // may hold "$GROUP"
  QString ExecuteCommand; // empty: DefaultExecuteCommand
  QString Unpack;         // "1": extract after download
  QString Password;       // empty: from the file name or the NZB
  QString NoRefund;       // "1": never eligible for a refund

  QStringList toStrings() const {
    return {Name,           NzbPath, Options,  FileIntoNzbDir, DownloadDir, UnrarDir,
            ExecuteCommand, Unpack,  Password, NoRefund};
  }
  static TNZBImportJob fromStrings(const QStringList &s) {
    TNZBImportJob j;
    if (s.size() == 10) {
      j = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]};
    }
    return j;
  }
};
