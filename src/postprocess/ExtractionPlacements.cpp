#include "postprocess/ExtractionPlacements.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/FileIdentity.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <utility>

namespace {

// One record line: identity, archive, the file's path, tab separated.
struct Placement {
  QByteArray Identity;
  QString Archive;
  QString Target;
};

QList<Placement> readPlacements(const QString &path) {
  QList<Placement> out;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    return out;
  }
  // A file of our own, but bounded all the same.
  for (const QByteArray &line : file.read(4 << 20).split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() == 3 && !fields[0].isEmpty()) {
      out.append({fields[0], QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
    }
  }
  return out;
}

bool holdsIdentity(const QString &path, const QByteArray &identity) {
  for (const Placement &p : readPlacements(path)) {
    if (p.Identity == identity) {
      return true;
    }
  }
  return false;
}

// "unrarplaced.zdk" -> "unrarplaced-whole.zdk"
QString wholeRecordOf(const QString &path) {
  return path.endsWith(QLatin1String(".zdk")) ? path.chopped(4) + QStringLiteral("-whole.zdk")
                                              : path + QStringLiteral("-whole");
}

QByteArray lineOf(const QByteArray &identity, const QString &archive, const QString &target) {
  return identity + '\t' + archive.toUtf8() + '\t' + target.toUtf8() + '\n';
}

void saveOrRemove(const QString &path, const QByteArray &text) {
  if (text.isEmpty()) {
    QFile::remove(path);
  } else {
    SaveFile(path, text);
  }
}

} // namespace

ExtractionPlacements::ExtractionPlacements(QString Path, QString Archive)
    : m_path(std::move(Path)), m_archive(std::move(Archive)) {}

QString ExtractionPlacements::RecordIn(const QString &DataDir) {
  return DataDir.isEmpty() ? QString() : DataDir + QStringLiteral("misc/unrarplaced.zdk");
}

void ExtractionPlacements::Record(const QString &Staged, const QString &Target) {
  const QByteArray identity = FileIdentity(Staged);
  if (m_path.isEmpty() || identity.isEmpty() || Target.contains('\t') || Target.contains('\n')) {
    return;
  }
  // Appended, one line per entry; it must outlive a kill of the program,
  // and a line lost only leaves the file in the way as any other.
  QFile file(m_path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    file.write(lineOf(identity, m_archive, Target));
  }
}

bool ExtractionPlacements::Holds(const QString &File) const {
  const QByteArray identity = FileIdentity(File);
  return !identity.isEmpty() && holdsIdentity(m_path, identity);
}

bool ExtractionPlacements::Placed(const QString &File) const {
  const QByteArray identity = FileIdentity(File);
  return !m_path.isEmpty() && !identity.isEmpty() &&
         (holdsIdentity(m_path, identity) || holdsIdentity(wholeRecordOf(m_path), identity));
}

void ExtractionPlacements::Forget() {
  if (m_path.isEmpty() || !QFile::exists(m_path)) {
    return;
  }
  QByteArray kept;
  QList<QByteArray> whole;
  const QString wholePath = wholeRecordOf(m_path);
  for (const Placement &p : readPlacements(wholePath)) {
    if (FileIdentity(p.Target) == p.Identity) {
      whole.append(lineOf(p.Identity, p.Archive, p.Target));
    }
  }
  for (const Placement &p : readPlacements(m_path)) {
    if (FileIdentity(p.Target) != p.Identity) {
      continue; // gone or changed: no longer the program's
    }
    if (p.Archive == m_archive) {
      whole.append(lineOf(p.Identity, p.Archive, p.Target));
    } else {
      kept += lineOf(p.Identity, p.Archive, p.Target);
    }
  }
  // The whole record is written first: a kill between the two leaves an
  // entry in both, never in neither.
  saveOrRemove(wholePath, whole.mid(std::max<qsizetype>(0, whole.size() - WholeKept)).join());
  saveOrRemove(m_path, kept);
}
