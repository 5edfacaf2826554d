#include "postprocess/ExtractionPlacements.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/FileIdentity.h"

#include <QFile>
#include <QList>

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

QByteArray lineOf(const QByteArray &identity, const QString &archive, const QString &target) {
  return identity + '\t' + archive.toUtf8() + '\t' + target.toUtf8() + '\n';
}

} // namespace

ExtractionPlacements::ExtractionPlacements(QString Path, QString Archive)
    : m_path(std::move(Path)), m_archive(std::move(Archive)) {}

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
  if (identity.isEmpty()) {
    return false;
  }
  for (const Placement &p : readPlacements(m_path)) {
    if (p.Identity == identity) {
      return true;
    }
  }
  return false;
}

void ExtractionPlacements::Forget() {
  if (m_path.isEmpty() || !QFile::exists(m_path)) {
    return;
  }
  QByteArray kept;
  for (const Placement &p : readPlacements(m_path)) {
    if (p.Archive != m_archive && FileIdentity(p.Target) == p.Identity) {
      kept += lineOf(p.Identity, p.Archive, p.Target);
    }
  }
  if (kept.isEmpty()) {
    QFile::remove(m_path);
  } else {
    SaveFile(m_path, kept);
  }
}
