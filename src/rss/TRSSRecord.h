#pragma once

#include <QDateTime>
#include <QString>

// One work item of a feed tab's queue.
struct TRSSRecord {
  enum Kinds : quint8 { TimerRefresh = 0, NzbFetch = 1, ManualRefresh = 2 };

  quint8 Kind = TimerRefresh;
  int RetryCount = 0; // failed tries so far
  QDateTime DueTime;  // not to be started before
  QString Url;
  QString Cookie;
  // NZB fetches only:
  QString Name; // collection name, a safe file name
  QString DownloadDir;
  QString UnrarDir;
  QString ExecuteCommand;
  QString QueueOptions; // "", "f", "p" or "fp"
  QString Unpack;       // "1" or "0"
};
