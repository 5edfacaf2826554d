/*
 * Deletes an assembled file's parts immediately, for hosts that keep the default disposal.
 */
#include "engine/decode/DecoderHost.h"

#include <QDir>
#include <QFile>

void TDecoderHost::DisposeOfParts(const QString &FileId, const QString &PartFolder,
                                  const QStringList &PartFiles) {
  Q_UNUSED(FileId);
  // Failed removals are ignored; a part left in the folder makes the rmdir below fail harmlessly.
  for (const QString &path : PartFiles)
    QFile::remove(path);
  QDir().rmdir(PartFolder); // only when empty
}
