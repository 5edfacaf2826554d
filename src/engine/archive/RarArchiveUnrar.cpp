// The RarArchive reading through RARLAB's unrar program: the listing, and
// the extraction into a private folder from where each entry is checked and
// moved into place.
#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarArchive.h"
#include "engine/archive/RarHeaderScan.h"
#include "foundation/Crc32.h"
#include "foundation/FileOps.h"
#include "foundation/PhaseMarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <unistd.h>

namespace {

// The target a symbolic link holds, as written.
QString linkText(const QString &path) {
  QByteArray buffer(4096, Qt::Uninitialized);
  const ssize_t n =
      ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
  // readlink adds no end mark and cuts long targets silently. A result that fills the whole buffer
  // may be cut, so 4096 bytes give an empty string while 4095 are accepted.
  return n > 0 && n < buffer.size() ? QFile::decodeName(buffer.left(n)) : QString();
}

// Reads the file in blocks and carries the CRC along. After a failed open or read ok is false and
// the value covers only what was read, so callers must look at ok as well. An empty file gives 0
// with ok true.
quint32 fileCrc32(const QString &path, bool &ok) {
  QFile file(path);
  ok = file.open(QIODevice::ReadOnly);
  quint32 crc = 0;
  QByteArray buffer(256 * 1024, Qt::Uninitialized);
  while (ok) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      crc = UpdateCRC32(crc, buffer.constData(), n);
    }
  }
  return crc;
}

// unrar names a failed write by the last error the system gave it, which
// need not be the write's ("Inappropriate ioctl for device" after a check of
// its terminal): a destination without room for what was still to come is
// named as the full disk it is.
QString writeErrorText(const QString &destDir, const QString &unrarText, qint64 neededBytes) {
  const QStorageInfo storage(destDir);
  // Needs at least one free byte even when neededBytes is 0, so a disk with nothing left is still
  // named as full. With 500 bytes needed, 200 free give the disk-full text and 800 free keep
  // unrar's own.
  if (storage.isValid() && storage.bytesAvailable() < std::max<qint64>(neededBytes, 1)) {
    return NoSpaceLeftText();
  }
  return unrarText;
}

} // namespace

// Sums the unpacked sizes of the picks. A negative size counts as 0, so it cannot lower the total.
qint64 RarArchive::neededBytes(const QList<int> &picks) const {
  qint64 total = 0;
  for (int pick : picks) {
    total += std::max<qint64>(0, m_files[pick].unpackedSize);
  }
  return total;
}

// Writes the pieces one after another, in the order given, into a temporary file beside the first
// one. m_joined owns that file and m_unrarInput holds its name, so m_joined must live as long as
// unrar is to read the archive.
bool RarArchive::joinRawSplit(const QStringList &pieces) {
  m_joined = std::make_unique<QTemporaryFile>(QFileInfo(m_first).absolutePath() + '/' +
                                              JoinedPrefix() + QStringLiteral("XXXXXX.rar"));
  QString error;
  bool ok = m_joined->open();
  QByteArray buffer(1024 * 1024, Qt::Uninitialized);
  for (const QString &piece : pieces) {
    QFile in(piece);
    // ok carries over from piece to piece: after the first failure no further piece is opened.
    ok = ok && in.open(QIODevice::ReadOnly);
    while (ok && !m_aborted) {
      const qint64 n = in.read(buffer.data(), buffer.size());
      // 0 is the end of the piece and a negative value a failed read, so ok stays true only for 0.
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      // A write that takes fewer bytes than given counts as failed.
      ok = m_joined->write(buffer.constData(), n) == n;
    }
    // Keeps the first cause only. The output file's error is looked at first, then that of the
    // piece being read.
    if (!ok && error.isEmpty()) {
      error =
          m_joined->error() != QFileDevice::NoError ? m_joined->errorString() : in.errorString();
    }
  }
  // unrar opens the file by its name and would miss bytes still held in Qt's buffer.
  ok = ok && m_joined->flush() && !m_aborted;
  if (!ok) {
    if (error.isEmpty()) {
      error = m_aborted ? QStringLiteral("aborted") : m_joined->errorString();
    }
    // Deletes the half-written file. This has to wait until its error text has been taken.
    m_joined.reset();
    fail(ErrCreate, roOpenArchive,
         QStringLiteral("the pieces of %1 could not be joined: %2")
             .arg(QFileInfo(m_first).fileName(), error));
    return false;
  }
  m_unrarInput = m_joined->fileName();
  return true;
}

// Fills m_volumes and m_files from unrar's listing, after comparing it with the block headers.
// Returns false with the cause already given to fail. The volumes are set first, because the
// entries refer to them by position.
bool RarArchive::listThroughUnrar(const RarHeaderScan &scan) {
  // The block headers tell what the listing cannot without a password.
  m_headerEncrypted = scan.ok && scan.headersEncrypted;
  if (m_headerEncrypted && !askPassword(QFileInfo(m_first).fileName())) {
    m_encryption = true;
    fail(ErrMissingPassword, roOpenArchive, QStringLiteral("the archive headers are encrypted"));
    return false;
  }
  // The password goes along only when the headers themselves are encrypted; encrypted data alone
  // does not hinder a listing.
  const UnrarProgram::Listing listing =
      UnrarProgram(UnrarPath).list(m_unrarInput, m_headerEncrypted ? m_password : QString());
  if (!listing.started) {
    fail(ErrUnknown, roOpenArchive, QStringLiteral("%1 could not be run").arg(UnrarPath));
    return false;
  }
  // Even the first volume is missing from the listing, so unrar did not accept the file as an
  // archive.
  if (listing.volumes.isEmpty()) {
    fail(ErrBadArchive, roOpenArchive,
         QStringLiteral("%1 is not a readable RAR archive (%2)")
             .arg(m_first, listing.errorText.isEmpty() ? QStringLiteral("unrar listed nothing")
                                                       : listing.errorText));
    return false;
  }
  // With encrypted headers an empty listing is taken as a wrong password. With readable headers an
  // archive without entries passes.
  if (listing.exitCode == UnrarProgram::BadPassword ||
      (m_headerEncrypted && listing.entries.isEmpty())) {
    fail(ErrBadPassword, roListFiles,
         QStringLiteral("the archive headers could not be read (wrong password?)"));
    return false;
  }
  m_viaUnrar = true;
  // Either source can set the flag: the scan may have failed where unrar still saw encrypted
  // headers.
  m_headerEncrypted = m_headerEncrypted || listing.headersEncrypted;
  m_volumes.clear();
  for (const QString &v : listing.volumes) {
    m_volumes << (QFileInfo(v).isAbsolute() ? v : QFileInfo(v).absoluteFilePath());
  }
  // unrar reads past a header whose CRC is wrong or whose fields do not fit:
  // such an archive is damaged, whatever comes out of it.
  QHash<QString, qint64> headerSizes; // what the headers say, for unrar's listing
  for (const QString &v : std::as_const(m_volumes)) {
    // Encrypted headers cannot be scanned, so an empty result stands in for them. The volumes are
    // scanned one by one so that the message can name the damaged one.
    const RarHeaderScan volume = m_headerEncrypted ? RarHeaderScan() : scanRarHeaders({v});
    if (volume.damaged || volume.truncated) {
      fail(ErrBadArchive, roOpenArchive,
           QStringLiteral("%1: damaged headers").arg(QFileInfo(v).fileName()));
      return false;
    }
    for (const RarHeaderEntry &e : volume.entries) {
      // A split file has a header in each volume it touches, and only the one where it starts is
      // taken. Entries are keyed by name, so of two with the same name the later size stays.
      if (!e.splitBefore && !e.directory && !e.redirect) {
        headerSizes.insert(e.name, e.unpackedSize);
      }
    }
  }
  // unrar takes a stored entry's size from its data: a header that claims
  // another is damaged.
  for (const UnrarProgram::Entry &e : listing.entries) {
    // A name that the scan did not yield is not compared. A header size of 1000 against a listed
    // 900 ends the listing.
    const auto size = headerSizes.constFind(e.name);
    if (e.kind == UnrarProgram::Entry::File && size != headerSizes.constEnd() &&
        size.value() != e.size) {
      fail(ErrBadArchive, roOpenArchive,
           QStringLiteral("%1: its header says %2 bytes, its data holds %3")
               .arg(e.name)
               .arg(size.value())
               .arg(e.size));
      return false;
    }
  }
  for (const UnrarProgram::Entry &e : listing.entries) {
    FileItem item;
    item.name = e.name;
    item.unpackedSize = e.size;
    item.crc32 = e.crc32;
    // A checksum is kept for plain files only; the content of links and folders is not compared
    // with one.
    item.hasCrc = e.hasCrc && e.kind == UnrarProgram::Entry::File;
    item.encrypted = e.encrypted;
    item.directory = e.kind == UnrarProgram::Entry::Directory;
    item.symlink = e.kind == UnrarProgram::Entry::SymbolicLink;
    item.hardlink = e.kind == UnrarProgram::Entry::HardLink;
    item.linkTarget = e.target;
    // An entry cut at either end lacks data, so both flags must be clear.
    item.complete = !e.splitBefore && !e.splitAfter;
    item.firstVolume = e.firstVolume;
    item.lastVolume = e.lastVolume;
    // The size before the append, which is the entry's own position in m_files.
    item.toolIndex = m_files.size();
    m_encryption = m_encryption || e.encrypted;
    m_files.append(item);
  }
  m_encryption = m_encryption || m_headerEncrypted;
  // A volume that says another follows, which unrar did not find.
  m_missingVolume.clear();
  const QString last = m_volumes.last();
  // True when the last entry runs past the last volume found. The test for an empty m_files comes
  // first, since last() needs an element.
  const bool openEnd = !m_files.isEmpty() && m_files.last().lastVolume == m_volumes.size() - 1 &&
                       listing.entries.last().splitAfter;
  const RarHeaderScan lastScan = m_headerEncrypted ? RarHeaderScan() : scanRarHeaders({last});
  // The end block is asked as well, because a set can also break off between two files, where no
  // entry is split.
  if (openEnd || lastScan.moreVolumes) {
    // A sign of the newer naming in either scan is enough to choose it for the next volume's name.
    m_missingVolume = nextRarVolumeName(last, scan.format == 5 || scan.newNumbering ||
                                                  lastScan.format == 5 || lastScan.newNumbering);
    if (m_missingVolume.isEmpty()) {
      // The name must not stay empty, since extractWithUnrar takes an empty m_missingVolume as a
      // whole set. For "a.xyz" it becomes "a.xyz?".
      m_missingVolume = last + '?';
    }
  }
  return true;
}

// Checks one entry in the staging folder and then renames it to its target. The content checks
// come before resolveTarget for plain files, so bad data does not touch the destination. Besides
// the usual codes it returns -2 when there is no staged file, which the caller must translate
// before reporting.
int RarArchive::placeStagedEntry(const FileItem &item, const QString &staging,
                                 const QString &destDir, bool withFolders, bool verify,
                                 QString &outPath) {
  const QString staged = staging + '/' + item.name;
  const QFileInfo info(staged);
  if (item.symlink) {
    // Only a link that stays inside the destination is kept, as a link.
    bool replace = false;
    const int resolved = resolveTarget(item, destDir, withFolders, outPath, replace);
    if (resolved != Success) {
      return resolved;
    }
    // The target is read from the link on disk, not from the listing, because the link on disk is
    // what gets moved.
    const QString target = info.isSymLink() ? linkText(staged) : QString();
    if (target.isEmpty() || !ArchiveFiles::linkStaysInside(destDir, outPath, target)) {
      m_lastError = QStringLiteral("%1: a link to %2, outside the folder: skipped")
                        .arg(item.name, item.linkTarget);
      outPath.clear();
      return ErrUnsafeEntry;
    }
    // renameNoReplace does not overwrite, so the old file is removed, but only after the link has
    // passed its check.
    if (replace) {
      QFile::remove(outPath);
    }
    QString error;
    if (!renameNoReplace(staged, outPath, &error)) {
      m_lastError = error;
      return ErrCreate;
    }
    return Success;
  }
  // isFile follows links, so a link to a regular file would pass it; isSymLink catches an entry
  // that was listed as a file but came out as a link.
  if (!info.isFile() || info.isSymLink()) {
    m_lastError = QStringLiteral("%1 was not extracted").arg(item.name);
    return -2; // the caller names the cause from unrar's exit code
  }
  // For an encrypted entry a wrong size is put down to the password, as is a wrong CRC below.
  if (info.size() != item.unpackedSize) {
    m_lastError = QStringLiteral("%1: wrong size").arg(item.name);
    return item.encrypted ? ErrBadPassword : ErrBadData;
  }
  if (verify && item.hasCrc) {
    bool read = false;
    // The call sets read before the second test looks at it. A file that cannot be opened gives
    // CRC 0, which could match an item's 0, so read is needed too.
    if (fileCrc32(staged, read) != item.crc32 || !read) {
      m_lastError = QStringLiteral("%1: CRC mismatch").arg(item.name);
      return item.encrypted ? ErrBadPassword : ErrBadData;
    }
  }
  if (MaxEntrySize >= 0 && item.unpackedSize > MaxEntrySize) {
    m_lastError = QStringLiteral("%1 is larger than %2 bytes").arg(item.name).arg(MaxEntrySize);
    return ErrTooLarge;
  }
  bool replace = false;
  const int resolved = resolveTarget(item, destDir, withFolders, outPath, replace);
  if (resolved != Success) {
    return resolved;
  }
  // Called while the staged file is still in place and its target is settled.
  if (events.onPlacing) {
    events.onPlacing(staged, outPath);
  }
  QString error;
  // A failed remove is accepted when the file is gone anyway.
  const bool moved = replace ? QFile::remove(outPath) || !QFileInfo::exists(outPath) : true;
  if (!moved || !renameNoReplace(staged, outPath, &error)) {
    // error is empty when the old file could not be removed, since the rename was then not tried.
    m_lastError = error.isEmpty() ? QStringLiteral("cannot replace %1").arg(outPath) : error;
    return ErrCreate;
  }
  return Success;
}

// Runs unrar once for all picks into a staging folder, then goes through the picks again and
// places each result. The exit code covers the whole run, so it is turned into one failureCode
// that is used for the entries that did not come out. Entries that did come out are still placed
// after a failed run, with their CRC checked.
bool RarArchive::extractWithUnrar(const QString &destDir, bool withFolders, const QList<int> &picks,
                                  Progress &progress) {
  if (!m_missingVolume.isEmpty()) {
    // The set goes on in a volume that is not there: nothing after it is known.
    QString replacement;
    if (!events.onNextVolumeRequired ||
        !events.onNextVolumeRequired(m_missingVolume, replacement) ||
        !QFileInfo::exists(replacement)) {
      m_lastError = QStringLiteral("volume missing: %1").arg(m_missingVolume);
      // The failure is reported on the last listed entry, or on the archive's own name when
      // nothing was listed.
      if (events.onFileProcessed) {
        events.onFileProcessed(m_files.isEmpty() ? QFileInfo(m_first).fileName()
                                                 : m_files.last().name,
                               QString(), roExtract, ErrOpen);
      }
      return false;
    }
  }
  bool needsPassword = m_headerEncrypted;
  for (int pick : picks) {
    // Encrypted entries that were not picked do not lead to a password question.
    needsPassword = needsPassword || m_files[pick].encrypted;
  }
  // value(0) gives 0 for an empty list of picks, so the first file's name is used then.
  if (needsPassword && !askPassword(m_files.isEmpty() ? QString() : m_files[picks.value(0)].name)) {
    m_lastError = QStringLiteral("a password is needed");
    if (events.onFileProcessed && !picks.isEmpty()) {
      events.onFileProcessed(m_files[picks.first()].name, QString(), roExtract, ErrMissingPassword);
    }
    return false;
  }
  // The private folder lies inside the destination: moving out of it is a
  // rename on the same file system.
  QTemporaryDir staging(destDir + '/' + StagingPrefix() + QStringLiteral("XXXXXX"));
  // The folder deletes itself on every return from here on, together with whatever was not moved
  // out.
  if (!staging.isValid()) {
    fail(ErrCreate, roExtract, QStringLiteral("cannot create a folder in %1").arg(destDir));
    return false;
  }
  // Declared outside the block that fills it, because the file is deleted with this object and
  // unrar reads it later.
  QTemporaryFile listFile;
  QStringList wanted;
  for (int pick : picks) {
    // Such names are not requested from unrar; the placing loop reports them as ErrUnsafeEntry.
    if (!ArchiveFiles::leavesFolder(m_files[pick].name)) {
      wanted << m_files[pick].name;
    }
  }
  QString listPath;
  // A list is needed only for a partial pick. With as many picks as files listPath stays empty.
  if (picks.size() != m_files.size()) {
    if (!listFile.open()) {
      fail(ErrCreate, roExtract, QStringLiteral("cannot write a list file"));
      return false;
    }
    listFile.write(wanted.join('\n').toUtf8() + '\n');
    // unrar reads the list by its file name, so the buffered text must be on disk first.
    listFile.flush();
    listPath = listFile.fileName();
  }
  const UnrarProgram::Run run =
      wanted.isEmpty()
          ? UnrarProgram::Run{true, false, UnrarProgram::Success, QString()}
          : UnrarProgram(UnrarPath).extract(
                m_unrarInput, needsPassword ? m_password : QString(), staging.path(), listPath,
                [&](int percent) {
                  if (events.onProgress) {
                    // unrar gives a percentage of the whole run only: 45 of a total of 2000
                    // becomes 900, with 0 for the current entry's figures.
                    const qint64 done = qint64(double(progress.total) * percent / 100.0);
                    events.onProgress(progress.total, std::min(done, progress.total), 0, 0);
                  }
                  return !m_aborted;
                });
  if (!run.started) {
    fail(ErrUnknown, roExtract, QStringLiteral("%1 could not be run").arg(UnrarPath));
    return false;
  }
  if (m_aborted) {
    m_lastError = QStringLiteral("aborted");
    return false;
  }
  const bool clean = run.exitCode == UnrarProgram::Success;
  const QString unrarText = run.exitCode == UnrarProgram::WriteError
                                ? writeErrorText(destDir, run.errorText, neededBytes(picks))
                                : run.errorText;
  // The order decides when several signs are present. A stop comes first, and the missing-volume
  // text is tested before CreateError, so a run with both is reported as ErrOpen.
  int failureCode = ErrBadData;
  if (run.stopped) {
    failureCode = ErrUnknown;
  } else if (run.exitCode == UnrarProgram::WriteError) {
    failureCode = ErrWrite;
  } else if (run.exitCode == UnrarProgram::BadPassword) {
    failureCode = ErrBadPassword;
  } else if (run.errorText.contains(QLatin1String("Cannot find volume"))) {
    failureCode = ErrOpen;
  } else if (run.exitCode == UnrarProgram::CreateError) {
    failureCode = ErrCreate;
  }
  bool ok = true;
  markPhase("unrar-placing");
  for (int pick : picks) {
    const FileItem item = m_files[pick];
    reachVolume(item.firstVolume);
    QString outPath;
    int result = Success;
    // Tested before the entry's kind, so it holds for folders and links as well as for files.
    if (ArchiveFiles::leavesFolder(item.name)) {
      m_lastError = QStringLiteral("%1: a path that leaves the folder: skipped").arg(item.name);
      result = ErrUnsafeEntry;
    } else if (item.directory) {
      const QString rel = ArchiveFiles::safeRelativePath(item.name);
      if (withFolders && !rel.isEmpty() &&
          (!ArchiveFiles::liesInside(destDir, destDir + '/' + rel) ||
           !QDir().mkpath(destDir + '/' + rel))) {
        m_lastError = QStringLiteral("cannot create %1").arg(destDir + '/' + rel);
        result = ErrCreate;
      } else {
        // A folder that was made, or not wanted, is not reported; only its failure is.
        continue;
      }
    } else {
      // unrar has checked the data itself when it ends without error, so the CRC is computed again
      // only after a run that was not clean.
      result = placeStagedEntry(item, staging.path(), destDir, withFolders, !clean, outPath);
      if (result == -2) {
        // An encrypted entry with no more exact cause is put down to a wrong password, while a
        // full disk or a missing volume keeps its own code.
        result = item.encrypted && failureCode == ErrBadData ? ErrBadPassword : failureCode;
        if (clean) {
          result = ErrBadData; // unrar said nothing, yet the entry is not there
        }
        if (!unrarText.isEmpty()) {
          m_lastError += QStringLiteral(" (%1)").arg(unrarText);
        }
      }
    }
    if (!reportEntry(item, outPath, result, ok)) {
      return false;
    }
  }
  if (ok && !clean) {
    // A warning of unrar ("Unexpected end of archive", exit 1) says the
    // archive is not whole, even when every entry it listed came out.
    m_lastError = QStringLiteral("unrar ended with exit code %1").arg(run.exitCode);
    if (!unrarText.isEmpty()) {
      m_lastError += QStringLiteral(" (%1)").arg(unrarText);
    }
    // Reached only when no entry has failed, so a run whose entries already carry an error does
    // not get a second one for the archive.
    fail(ErrBadArchive, roExtract, m_lastError);
    ok = false;
  }
  return ok && !m_aborted;
}
