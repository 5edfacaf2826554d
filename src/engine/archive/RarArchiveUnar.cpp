// The RarArchive reading through unar and lsar, the last fallback: the
// listing as lsar's JSON, the extraction by unar from volumes linked under
// names it follows.
#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarArchive.h"
#include "foundation/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

// Lists an archive by parsing lsar's JSON into m_files, and extracts by running unar once for each
// picked file. The index that lsar gives an entry is kept as toolIndex and later handed to unar,
// so the listing has to come before the extraction. unar writes the entry to its standard output,
// from where a callback feeds the data to writeEntry block by block. The exit code is looked at
// last and can still turn a finished entry into a failed one.
bool RarArchive::listThroughLsar() {
  QProcess lsar;
  QStringList args{QStringLiteral("-j"), QStringLiteral("-nr")};
  if (!m_password.isEmpty()) {
    args << QStringLiteral("-p") << m_password;
  }
  args << m_volumes.first();
  lsar.setStandardInputFile(QProcess::nullDevice()); // never waits for a question
  lsar.setChildProcessModifier(EndWithParent);
  lsar.start(LsarProgram, args);
  // waitForFinished also returns false on a timeout. The process is then killed and waited for, so
  // that it is not still running when the QProcess is destroyed.
  if (!lsar.waitForStarted() || !lsar.waitForFinished(kToolTimeoutMs)) {
    lsar.kill();
    lsar.waitForFinished();
    fail(ErrUnknown, roListFiles, QStringLiteral("%1 could not be run").arg(LsarProgram));
    return false;
  }
  const QJsonObject doc = QJsonDocument::fromJson(lsar.readAllStandardOutput()).object();
  const QJsonArray contents = doc.value("lsarContents").toArray();
  // Output that is not valid JSON gives an empty list, which counts as a failure even with exit
  // code 0.
  if (lsar.exitCode() != 0 || contents.isEmpty()) {
    fail(ErrBadPassword, roListFiles,
         QStringLiteral("the archive could not be listed (wrong password or damaged headers)"));
    return false;
  }
  for (const QJsonValue &v : contents) {
    const QJsonObject o = v.toObject();
    FileItem item;
    item.name = o.value("XADFileName").toString().replace('\\', '/');
    // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2^53; toInt would not
    // hold sizes beyond 2 GB.
    item.unpackedSize = qint64(o.value("XADFileSize").toDouble());
    item.packedSize = qint64(o.value("XADCompressedSize").toDouble());
    // A missing key reads as 0, so such an entry counts as a plain, unencrypted file.
    item.directory = o.value("XADIsDirectory").toInt() != 0;
    item.encrypted = o.value("XADIsEncrypted").toInt() != 0;
    const QJsonValue crc = o.contains("RAR5CRC32") ? o.value("RAR5CRC32") : o.value("RARCRC32");
    // An encrypted RAR5 checksum may be keyed by the password, or be the
    // first part's of a file split across volumes: unar checks such data.
    const bool rar5Encrypted = o.contains("RAR5CRC32") && item.encrypted;
    item.hasCrc = !crc.isUndefined() && !item.directory && !rar5Encrypted;
    // Goes through qint64 because a CRC can exceed the range of int: 3000000000 comes through
    // unchanged.
    item.crc32 = quint32(qint64(crc.toDouble()));
    item.toolIndex = o.value("XADIndex").toInt();
    // No volume positions are taken from the listing, so an entry is assumed to reach as far as
    // the last volume.
    item.lastVolume = m_volumes.size() - 1;
    m_files.append(item);
  }
  return true;
}

// Starts a separate unar for each file, so a failure or a wrong password stays with that entry.
// Returns false at once on an abort or when reportEntry asks to stop.
bool RarArchive::extractWithUnar(const QString &destDir, bool withFolders, const QList<int> &picks,
                                 Progress &progress) {
  // unar finds volumes by name only and knows no name.001 volume sets: give it
  // the volumes as name.partN.rar links in a private folder.
  QTemporaryDir links;
  QString archivePath = m_volumes.first();
  // A single volume or a raw split set is passed by the path of its first volume, without links.
  if (m_volumes.size() > 1 && !m_rawSplit) {
    if (!links.isValid()) {
      fail(ErrCreate, roExtract, QStringLiteral("no temporary folder"));
      return false;
    }
    // The part numbers are padded to equal width: 12 volumes give width 2 and the names
    // set.part01.rar to set.part12.rar.
    const int width = int(QString::number(m_volumes.size()).size());
    for (int v = 0; v < m_volumes.size(); ++v) {
      const QString link =
          links.filePath(QStringLiteral("set.part%1.rar").arg(v + 1, width, 10, QChar('0')));
      // The link lies in another folder, where a relative target would point to the wrong place.
      QFile::link(QFileInfo(m_volumes[v]).absoluteFilePath(), link);
    }
    archivePath = links.filePath(QStringLiteral("set.part%1.rar").arg(1, width, 10, QChar('0')));
  }
  std::vector<char> buffer(kChunk);
  bool ok = true;
  for (int pick : picks) {
    if (m_aborted) {
      return false;
    }
    const FileItem item = m_files[pick];
    if (!item.complete && !handleIncomplete(item)) {
      return false;
    }
    reachVolume(item.firstVolume);
    if (item.directory) {
      if (withFolders) {
        const QString rel = ArchiveFiles::safeRelativePath(item.name);
        if (!rel.isEmpty() && ArchiveFiles::liesInside(destDir, destDir + '/' + rel)) {
          QDir().mkpath(destDir + '/' + rel);
        }
      }
      continue;
    }
    int result = Success;
    QString outPath;
    // Without a password only this entry fails; the loop goes on to the next if reportEntry allows
    // it.
    if (item.encrypted && !askPassword(item.name)) {
      result = ErrMissingPassword;
      m_lastError = QStringLiteral("%1 needs a password").arg(item.name);
    } else {
      QProcess unar;
      // The output target "-" sends the data to standard output, so the file is written by
      // writeEntry, under the same target rules as the other readers.
      QStringList args{QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-nr"),
                       QStringLiteral("-k"), QStringLiteral("skip")};
      if (!m_password.isEmpty()) {
        args << QStringLiteral("-p") << m_password;
      }
      // Picks the entry by its number in the listing, so two entries of the same name cannot be
      // mixed up.
      args << QStringLiteral("-i") << archivePath << QString::number(item.toolIndex);
      unar.setStandardInputFile(QProcess::nullDevice());
      unar.setChildProcessModifier(EndWithParent);
      unar.start(UnarProgram, args);
      if (!unar.waitForStarted()) {
        m_lastError = QStringLiteral("%1 could not be run").arg(UnarProgram);
        result = ErrUnknown;
      } else {
        result = writeEntry(
            item, destDir, withFolders,
            [&](const char *&data) -> qint64 {
              // Waits for data only when none is buffered, so output left behind by a finished
              // process is still read before 0 marks the end.
              while (unar.bytesAvailable() == 0) {
                if (unar.state() == QProcess::NotRunning) {
                  return 0;
                }
                // waitForReadyRead also returns false when the process ends. The state is
                // therefore checked again, and the next round of the loop returns 0 for that case.
                if (!unar.waitForReadyRead(kToolTimeoutMs) && unar.bytesAvailable() == 0 &&
                    unar.state() != QProcess::NotRunning) {
                  return -1; // silent for too long
                }
                if (m_aborted) {
                  return -1;
                }
              }
              data = buffer.data();
              return unar.read(buffer.data(), qint64(buffer.size()));
            },
            progress, outPath);
        // The callback reports the end only after the process has stopped. One still running here
        // was not read to its end and could block on its full output, so it is killed before the
        // wait.
        if (unar.state() != QProcess::NotRunning) {
          unar.kill();
        }
        unar.waitForFinished();
        // Only a Success is overridden, so an error already found by writeEntry keeps its more
        // exact code.
        if (result == Success &&
            (unar.exitStatus() != QProcess::NormalExit || unar.exitCode() != 0)) {
          result = item.encrypted ? ErrBadPassword : ErrBadData;
        }
      }
    }
    if (!reportEntry(item, outPath, result, ok)) {
      return false;
    }
  }
  return ok && !m_aborted;
}
