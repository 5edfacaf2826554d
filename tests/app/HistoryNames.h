#pragma once

#include "stats/DownloadHistory.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The names in a data folder's download history, newest first (the first 50).
inline QStringList historyNames(const QString &dataFolder) {
  QStringList names;
  const QString path = dataFolder + QStringLiteral("/misc/dwnld_history.zdk");
  if (QFile::exists(path)) {
    for (const THistoryNodeData &row : DownloadHistory(path).page(0, 50)) {
      names << row.Name;
    }
  }
  return names;
}
