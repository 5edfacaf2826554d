/*
 * Holds the owed reports in a hash by collection id and mirrors that hash to a JSON array on disk.
 * load fills the hash and sets the path; owe and settle change the hash and then go through save,
 * which rewrites the file in full. Since save does nothing without a path, load has to run before
 * the first change that must survive a restart.
 */
#include "engine/CollectionReports.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

// The id is passed in because TOwedReport doesn't carry it; it is the hash key and has to be
// stored beside the fields.
QJsonObject toJson(const QString &id, const TOwedReport &report) {
  QJsonArray files;
  for (const TIncompleteFile &f : report.Files) {
    files.append(QJsonObject{{"name", f.Name}, {"missing", f.MissingParts}, {"parts", f.Parts}});
  }
  return QJsonObject{{"id", id},
                     {"name", report.Name},
                     {"folder", report.DownloadDir},
                     {"damaged", report.Damaged},
                     {"key", report.Key},
                     {"files", files}};
}

// A field that is absent or of another type reads as an empty string, 0 or false, so older files
// still load.
TOwedReport fromJson(const QJsonObject &o) {
  TOwedReport report;
  report.Name = o.value("name").toString();
  report.DownloadDir = o.value("folder").toString();
  report.Damaged = o.value("damaged").toBool();
  report.Key = o.value("key").toString();
  for (const QJsonValue &v : o.value("files").toArray()) {
    const QJsonObject f = v.toObject();
    report.Files.append(
        {f.value("name").toString(), f.value("missing").toInt(), f.value("parts").toInt()});
  }
  return report;
}

} // namespace

void CollectionReports::load(const QString &path) {
  m_path = path;
  QFile file(path);
  // A missing file is the normal state when nothing is owed, as save removes it then.
  if (!file.exists()) {
    return;
  }
  QJsonParseError error{};
  const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                ? QJsonDocument::fromJson(file.readAll(), &error)
                                : QJsonDocument();
  if (!doc.isArray()) {
    // Read before close, which can reset the file's error.
    const QString why =
        file.error() != QFileDevice::NoError ? file.errorString() : error.errorString();
    file.close();
    // Kept aside for a look, not written over by the next report.
    RenameIfExists(path);
    transmitmsg(false,
                QStringLiteral("%1 does not read (%2), kept aside: the reports it kept are not "
                               "given")
                    .arg(path, why),
                2);
    return;
  }
  for (const QJsonValue &v : doc.array()) {
    const QString id = v.toObject().value("id").toString();
    if (!id.isEmpty()) {
      TOwedReport report = fromJson(v.toObject());
      // load doesn't write the file back, so a random key would differ at each start; the id stays
      // the same.
      if (report.Key.isEmpty()) {
        report.Key = id; // owed before reports had keys
      }
      m_owed.insert(id, report);
    }
  }
}

// The pointer leads into the hash, so don't keep it across owe or settle.
const TOwedReport *CollectionReports::find(const QString &collectionId) const {
  const auto it = m_owed.constFind(collectionId);
  return it == m_owed.cend() ? nullptr : &*it;
}

// Replaces a report already held for the id as a whole. A caller that changes one must carry its
// Key over, or it gets a new one here and counts as a different report.
void CollectionReports::owe(const QString &collectionId, const TOwedReport &report) {
  TOwedReport &owed = m_owed.insert(collectionId, report).value();
  if (owed.Key.isEmpty()) {
    owed.Key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  }
  save();
}

void CollectionReports::settle(const QString &collectionId) {
  if (m_owed.remove(collectionId) > 0) {
    save();
  }
}

void CollectionReports::save() const {
  if (m_path.isEmpty()) {
    return;
  }
  if (m_owed.isEmpty()) {
    QFile::remove(m_path);
    return;
  }
  QJsonArray all;
  for (auto it = m_owed.cbegin(); it != m_owed.cend(); ++it) {
    all.append(toJson(it.key(), *it));
  }
  QString error;
  // A failed write leaves the hash as it is, so the next change tries again with every report.
  if (!SaveFile(m_path, QJsonDocument(all).toJson(QJsonDocument::Compact), &error)) {
    transmitmsg(false, QStringLiteral("%1 not written: %2").arg(m_path, error), 2);
  }
}
