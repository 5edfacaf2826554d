/*
 * Looks for a password hint in two passes over the same archive. The first lists it and judges by
 * the encryption flags and entry names, while collecting the names of small entries. If that finds
 * nothing and the small entries are few, the second pass extracts just those into a temporary
 * folder and searches their text. The folder object removes the directory itself when the function
 * returns.
 */
#include "postprocess/RarPasswordProbe.h"

#include "engine/archive/RarArchive.h"
#include "foundation/FileProbes.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr qint64 SmallEntryLimit = 501;
constexpr int MaxProbeFiles = 10;

bool namesPassword(const QString &name) {
  const QString lower = name.toLower();
  return lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("passwort"));
}

} // namespace

bool IsPasswordProtected(const QString &path, const QString &tempDir) {
  const QString archivePath = path.trimmed();
  bool entryFound = false;
  QStringList probeNames;
  bool result = false;
  {
    // The inner scope closes this first archive object before the second pass opens the same file
    // again.
    RarArchive rar;
    rar.events.onListFile = [&](const RarArchive::FileItem &item) {
      if (item.directory) {
        return;
      }
      // An encrypted entry or a telling name settles the answer, so such an entry is not probed.
      // Of the rest, 500 bytes is still collected and 501 is not.
      if (item.encrypted || namesPassword(item.name)) {
        entryFound = true;
      } else if (item.unpackedSize < SmallEntryLimit) {
        probeNames << item.name;
      }
    };
    const bool listed = rar.openAndList(archivePath);
    // Encrypted headers cannot be listed without the password: that alone says enough.
    result = rar.HeaderEncrypted() || (listed && rar.Encryption()) || entryFound;
  }
  // One to nine collected names go on to the second pass; none, or ten and more, end here with the
  // first answer.
  if (result || probeNames.isEmpty() || probeNames.size() >= MaxProbeFiles) {
    return result;
  }
  // A private folder: the probe never meets or deletes files of others.
  const std::unique_ptr<QTemporaryDir> folder =
      tempDir.isEmpty() ? std::make_unique<QTemporaryDir>()
                        : std::make_unique<QTemporaryDir>(tempDir + "/zendrik-probe-XXXXXX");
  if (!folder->isValid()) {
    return false;
  }
  QStringList extracted;
  RarArchive rar;
  rar.events.onReplace = [](const QString &, QString &) { return RarArchive::rrRename; };
  rar.events.onFileProcessed = [&](const QString &, const QString &outPath,
                                   RarArchive::Operation operation, int code) {
    if (code == 0 && operation == RarArchive::roExtract) {
      extracted << outPath;
    }
  };
  // The probe supplies no further volume.
  rar.events.onNextVolumeRequired = [](const QString &, QString &) { return false; };
  if (rar.openAndList(archivePath)) {
    rar.ForceTestToEnd = true;
    rar.extract(folder->path(), false, probeNames);
  }
  result = rar.Encryption() || rar.HeaderEncrypted();
  for (const QString &file : std::as_const(extracted)) {
    if (!result &&
        (PosInFile(file, "password", false) > 0 || PosInFile(file, "passwort", false) > 0)) {
      result = true;
    }
    QFile::remove(file);
  }
  return result;
}
