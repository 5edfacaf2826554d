/*
 * Keeps the global AddToQueueHistory list in a UTF-8 file, in list order.
 */
#include "shell/AddToQueueHistoryFile.h"

#include "foundation/FileOps.h"
#include "foundation/SharedState.h"

#include <QFile>

void LoadAddToQueueHistory(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return;
  }
  // Cleared once the file is open, so an unreadable file leaves the list as it was.
  AddToQueueHistory.clear();
  for (const QByteArray &line : file.readAll().split('\n')) {
    // Trimming also removes the "\r" that saving writes.
    const QString name = QString::fromUtf8(line).trimmed();
    if (!name.isEmpty()) {
      AddToQueueHistory << name;
    }
  }
}

void SaveAddToQueueHistory(const QString &path) {
  QByteArray data;
  for (const QString &name : AddToQueueHistory) {
    data += name.toUtf8() + "\r\n";
  }
  replaceFileContents(path, path + QStringLiteral(".tmp"), data);
}
