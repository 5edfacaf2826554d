#include "foundation/OwnOutputMark.h"

#include "foundation/FileIdentity.h"

#include <QDir>
#include <QFile>

QString OwnOutputMarkPath(const QString &PartFolder) {
  return PartFolder + QStringLiteral("/part.decoded");
}

bool RecordOwnOutput(const QString &PartFolder, const QString &File) {
  const QByteArray identity = FileIdentity(File);
  if (PartFolder.isEmpty() || identity.isEmpty() || !QDir().mkpath(PartFolder)) {
    return false;
  }
  // It must outlive a kill of the program, not a power cut: a record lost
  // or cut short only leaves the file kept, as one that lay there before.
  QFile mark(OwnOutputMarkPath(PartFolder));
  return mark.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         mark.write(identity + '\n') == identity.size() + 1 && mark.flush();
}

bool IsOwnOutput(const QString &PartFolder, const QString &File) {
  if (PartFolder.isEmpty()) {
    return false;
  }
  QFile mark(OwnOutputMarkPath(PartFolder));
  if (!mark.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray identity = FileIdentity(File);
  return !identity.isEmpty() && mark.read(256).trimmed() == identity;
}
