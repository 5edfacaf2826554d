// The RarArchive: opening a set and following its volumes, listing it, the
// choice of the entries and their targets (the replace policy), and the
// extraction, which goes through RARLAB's unrar (RarArchiveUnrar.cpp),
// libarchive (RarArchiveLibarchive.cpp) or unar (RarArchiveUnar.cpp).
#include "engine/archive/RarArchive.h"

#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarHeaderScan.h"
#include "foundation/Crc32.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>
#include <memory>

namespace {

bool isNumberedName(const QString &path) {
  static const QRegularExpression re(QStringLiteral("\\.\\d{3}$"));
  return re.match(path).hasMatch();
}

} // namespace

namespace {

// Sizes read from an archive may be anything: their sum saturates.
qint64 addSizes(qint64 a, qint64 b) {
  // Negative sizes count as 0. Two values of at most 2^63-1 cannot wrap an unsigned 64-bit sum, so
  // the cap is applied to a true total.
  const quint64 sum = quint64(std::max<qint64>(0, a)) + quint64(std::max<qint64>(0, b));
  return qint64(std::min<quint64>(sum, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

// The password, the events and the public options stay as they are, so a password set before
// openAndList is still there when the headers need it.
void RarArchive::reset() {
  m_first.clear();
  m_unrarInput.clear();
  m_joined.reset();
  m_volumes.clear();
  m_files.clear();
  m_layouts.clear();
  m_missingVolume.clear();
  m_lastError.clear();
  m_opened = false;
  m_viaUnrar = false;
  m_rawSplit = false;
  m_newNumbering = false;
  m_encryption = false;
  m_headerEncrypted = false;
  m_chainOpen = false;
  m_chainName.clear();
  m_currentVolume = 0;
  m_aborted = false;
}

void RarArchive::fail(int code, Operation op, const QString &text) {
  // Stored before the event so that a handler can read lastError().
  m_lastError = text;
  if (events.onError) {
    events.onError(code, op);
  }
}

// Adds a volume's entries to m_files and m_layouts, which must grow together because they share
// one index. Volumes have to come in set order, since a continued part joins whatever entry was
// added last.
bool RarArchive::appendVolume(const QString &path, const RarHeaderScan &scan,
                              const QString &expectedName) {
  const int volume = m_volumes.size();
  m_volumes.append(path);
  m_chainName = expectedName.isEmpty() ? path : expectedName;
  for (const RarHeaderEntry &part : scan.entries) {
    // Only stored, unencrypted file data at a known offset can be copied straight from a volume.
    // In a plain split the offsets do not belong to a single piece, so it is ruled out there.
    const bool plain = part.stored && !part.redirect && !part.encrypted && !part.directory &&
                       part.dataOffset >= 0 && !m_rawSplit;
    const StoredPart range{volume, part.dataOffset, part.packedSize};
    // A file with 1000 packed bytes in volume 0 and 500 in volume 1 ends as one item of 1500
    // bytes, with firstVolume 0, lastVolume 1 and two layout parts. One part that is not plain
    // makes the whole layout unusable.
    if (part.splitBefore && m_chainOpen && !m_files.isEmpty()) {
      StoredLayout &layout = m_layouts.last();
      layout.usable = layout.usable && plain;
      layout.parts.append(range);
      FileItem &item = m_files.last();
      item.packedSize = addSizes(item.packedSize, part.packedSize);
      // The last part's checksum is the file's; under encryption only it may
      // be keyed by the password (RAR5), so whether it can be checked goes
      // with it.
      item.crc32 = part.crc32;
      item.hasCrc = part.hasCrc;
      item.lastVolume = volume;
      // The item turns complete only with the part that does not run on, so a set that breaks off
      // leaves it incomplete.
      item.complete = !part.splitAfter;
      m_chainOpen = part.splitAfter;
      continue;
    }
    FileItem item;
    item.name = part.name;
    item.unpackedSize = part.unpackedSize;
    item.packedSize = part.packedSize;
    item.crc32 = part.crc32;
    item.hasCrc = part.hasCrc;
    item.encrypted = part.encrypted;
    item.directory = part.directory;
    item.symlink = part.symlink;
    item.hardlink = part.hardlink;
    item.linkTarget = part.linkTarget;
    // A part continued from a volume before the first one cannot be extracted.
    item.complete = !part.splitBefore && !part.splitAfter;
    item.firstVolume = item.lastVolume = volume;
    // Counts entries in header order over all volumes, directories and links included; continued
    // parts do not advance it.
    item.toolIndex = m_files.size();
    // An entry whose beginning is missing does not open the chain, so its later parts become
    // separate, incomplete items instead of being joined to it.
    m_chainOpen = part.splitAfter && !part.splitBefore;
    m_encryption = m_encryption || part.encrypted;
    m_files.append(item);
    m_layouts.append(StoredLayout{plain, {range}});
  }
  return true;
}

// Continues from the last volume known, which must already be in m_volumes, and appends each
// further one until a volume says that none follows. On a gap it records the name in
// m_missingVolume and returns false, keeping what was listed so far.
bool RarArchive::followChain(bool askForMissing) {
  RarHeaderScan scan = scanRarHeaders({m_volumes.last()});
  bool more = scan.moreVolumes;
  while (more && !m_aborted) {
    const QString expected = nextRarVolumeName(m_chainName, m_newNumbering);
    QString next = expected;
    if (next.isEmpty()) {
      // No name can be derived from this one, so the last volume's name with "?" stands for the
      // unknown next.
      m_missingVolume = m_volumes.last() + "?";
      return false;
    }
    if (!QFileInfo::exists(next)) {
      QString replacement;
      // The event is asked only when the caller allows it, and its answer counts only if that file
      // exists.
      if (!askForMissing || !events.onNextVolumeRequired ||
          !events.onNextVolumeRequired(next, replacement) || !QFileInfo::exists(replacement)) {
        m_missingVolume = next;
        return false;
      }
      next = replacement;
    }
    scan = scanRarHeaders({next});
    // A file that exists but cannot be read as a volume is treated like a missing one.
    if (!scan.ok || scan.headersEncrypted) {
      m_missingVolume = next;
      return false;
    }
    appendVolume(next, scan, expected);
    more = scan.moreVolumes;
  }
  m_missingVolume.clear();
  return true;
}

// Lists through unrar when UnrarPath is set. Otherwise the header scan gives the entries, or lsar
// does when the headers themselves are encrypted. The listing events come last, once the list is
// complete.
bool RarArchive::openAndList(const QString &path) {
  reset();
  m_first = path;
  m_unrarInput = path;
  if (!QFileInfo(path).isFile()) {
    fail(ErrOpen, roOpenArchive, QStringLiteral("cannot open %1").arg(path));
    return false;
  }
  QStringList pieces{path};
  // A plain split of one archive: name.001 holds the signature, name.002 does not.
  if (isNumberedName(path)) {
    QString next = nextRarVolumeName(path, false);
    // In a real volume set each volume has its own signature. If name.002 has none, the numbered
    // files are slices of one archive and all that follow without a gap are collected.
    if (QFileInfo::exists(next) && !hasRarSignature(next)) {
      m_rawSplit = true;
      while (QFileInfo::exists(next)) {
        pieces.append(next);
        next = nextRarVolumeName(next, false);
      }
    }
  }
  const RarHeaderScan scan = scanRarHeaders(pieces);
  if (!UnrarPath.isEmpty()) {
    // unrar knows no plain splits: it reads their pieces joined.
    if ((m_rawSplit && !joinRawSplit(pieces)) || !listThroughUnrar(scan)) {
      return false;
    }
    if (m_rawSplit) {
      m_volumes = pieces;
    }
  } else if (!scan.ok) {
    fail(ErrBadArchive, roOpenArchive, QStringLiteral("%1 is not a RAR archive").arg(path));
    return false;
  }
  m_newNumbering = scan.format == 5 || scan.newNumbering;
  if (m_viaUnrar) {
    // listed above
  } else if (scan.headersEncrypted) {
    m_headerEncrypted = true;
    m_encryption = true;
    // The chain cannot be read from encrypted headers: take what the names give.
    m_volumes = pieces;
    // The main header is encrypted too: a name of a volume scheme says more.
    if (!m_rawSplit && (scan.isVolume || !nextRarVolumeName(path, m_newNumbering).isEmpty())) {
      // Takes volumes by name for as long as they exist, so the list ends at the first gap.
      for (QString next = nextRarVolumeName(path, m_newNumbering);
           !next.isEmpty() && QFileInfo::exists(next);
           next = nextRarVolumeName(next, m_newNumbering)) {
        m_volumes.append(next);
      }
    }
    // lsar cannot list such a set without the password, so opening fails here if none is given.
    if (!askPassword(QFileInfo(path).fileName())) {
      fail(ErrMissingPassword, roOpenArchive, QStringLiteral("the archive headers are encrypted"));
      return false;
    }
    if (!listThroughLsar()) {
      return false;
    }
  } else if (m_rawSplit) {
    appendVolume(path, scan);
    // The pieces were scanned as one archive and appended as a single volume; the real file names
    // replace it now.
    m_volumes = pieces;
    for (FileItem &item : m_files) {
      // Unless the scan ran out of data, the pieces at hand hold every entry in full.
      item.complete = item.complete || !scan.truncated;
    }
  } else {
    appendVolume(path, scan);
    if (ReadMultiVolumeToEnd || scan.moreVolumes) {
      // The result is not checked: a set with a missing volume still opens, with the gap in
      // missingVolume() and the cut entry marked incomplete.
      followChain(AutoNextVolumeOnList);
    }
  }
  m_opened = true;
  if (events.onListFile) {
    for (const FileItem &item : std::as_const(m_files)) {
      events.onListFile(item);
    }
  }
  return true;
}

// A password already known is used without asking. One that is entered is kept for later entries,
// and reset() does not clear it.
bool RarArchive::askPassword(const QString &entryName) {
  if (!m_password.isEmpty()) {
    return true;
  }
  QString password;
  if (!events.onPasswordRequired || !events.onPasswordRequired(entryName, password) ||
      password.isEmpty()) {
    return false;
  }
  m_password = password;
  return true;
}

// Names and masks add up: an entry is picked if any one of them fits, and with neither given
// everything is.
bool RarArchive::selected(const FileItem &item, const QStringList &names,
                          const QStringList &masks) const {
  if (names.isEmpty() && masks.isEmpty()) {
    return true;
  }
  for (const QString &n : names) {
    if (item.name.compare(QString(n).replace('\\', '/'), Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  for (const QString &m : masks) {
    // The bare name is tried as well, so "a*" picks "docs/a.txt", which the full path alone would
    // not match.
    if (ArchiveFiles::matchesMask(item.name, m) ||
        ArchiveFiles::matchesMask(item.name.section('/', -1), m)) {
      return true;
    }
  }
  return false;
}

// Moves forward only and reports each volume passed: from 0 to 2 it announces 1 and then 2. Asking
// for an earlier volume does nothing, and the last known volume is the limit.
void RarArchive::reachVolume(int volume) {
  while (m_currentVolume < volume && m_currentVolume + 1 < m_volumes.size()) {
    ++m_currentVolume;
    if (events.onVolumeChanged) {
      events.onVolumeChanged(m_volumes[m_currentVolume]);
    }
  }
}

// True when the volume supplied, and those found after it, complete the entry. Otherwise the entry
// is reported as failed with ErrOpen.
bool RarArchive::handleIncomplete(const FileItem &item) {
  // The entry runs on into a volume that is not there: ask for it once.
  const QString required =
      m_missingVolume.isEmpty() ? nextRarVolumeName(m_chainName, m_newNumbering) : m_missingVolume;
  QString replacement;
  // Pieces of a plain split have no headers of their own to scan, so no replacement is asked for
  // there.
  if (!m_rawSplit && events.onNextVolumeRequired &&
      events.onNextVolumeRequired(required, replacement) && QFileInfo::exists(replacement)) {
    const RarHeaderScan scan = scanRarHeaders({replacement});
    if (scan.ok && !scan.headersEncrypted) {
      // Copied because appending to m_files may move the item that the reference points to.
      const QString name = item.name;
      appendVolume(replacement, scan, required);
      followChain(true);
      for (const FileItem &f : std::as_const(m_files)) {
        if (f.name == name) {
          return f.complete;
        }
      }
    }
  }
  m_lastError = QStringLiteral("volume missing: %1").arg(required);
  if (events.onFileProcessed) {
    events.onFileProcessed(item.name, QString(), roExtract, ErrOpen);
  }
  return false;
}

int RarArchive::openTarget(const FileItem &item, const QString &destDir, bool withFolders,
                           QString &outPath, bool &replace,
                           std::unique_ptr<ArchiveFiles::PendingFile> &file) {
  // The target is settled first, so a skipped or refused entry leaves no temporary file behind.
  const int resolved = resolveTarget(item, destDir, withFolders, outPath, replace);
  if (resolved != Success) {
    return resolved;
  }
  file = std::make_unique<ArchiveFiles::PendingFile>(outPath);
  if (!file->open()) {
    m_lastError = file->errorString();
    return ErrCreate;
  }
  return Success;
}

int RarArchive::resolveTarget(const FileItem &item, const QString &destDir, bool withFolders,
                              QString &outPath, bool &replace) {
  // Without folders only the last component is used, so "../a.txt" simply lands as "a.txt" and
  // need not be refused.
  if (withFolders && ArchiveFiles::leavesFolder(item.name)) {
    m_lastError = QStringLiteral("%1: a path that leaves the folder: skipped").arg(item.name);
    return ErrUnsafeEntry;
  }
  const QString rel = withFolders ? ArchiveFiles::safeRelativePath(item.name)
                                  : ArchiveFiles::safeBareName(item.name);
  if (rel.isEmpty()) {
    m_lastError = QStringLiteral("entry without a usable name");
    return ErrCreate;
  }
  QString target = destDir + '/' + rel;
  if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
      !ArchiveFiles::liesInside(destDir, target)) {
    m_lastError = QStringLiteral("cannot create %1").arg(target);
    return ErrCreate;
  }
  replace = false;
  // The second test finds a dangling link, which exists() reports as absent.
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    QString newName;
    // With no handler the answer is to cancel, so nothing is replaced by default.
    const ReplaceAction action = events.onReplace ? events.onReplace(target, newName) : rrCancel;
    switch (action) {
    case rrCancel:
      m_lastError = QStringLiteral("%1 already exists").arg(target);
      return ErrCreate;
    case rrSkip:
      // Not an error code: reportEntry takes a negative result as a skip and leaves the overall
      // success alone.
      return -1;
    case rrOverwrite:
      // A directory in the way stays; with replace false, the commit fails on it.
      replace = !QFileInfo(target).isDir();
      break;
    case rrRename: {
      // An empty answer starts from the target itself, so "a.txt" becomes "a(1).txt". A name from
      // the handler is also numbered if it is taken.
      const QFileInfo info(newName.isEmpty() ? target : newName);
      target =
          info.absolutePath() + '/' +
          ArchiveFiles::uniqueName(info.absolutePath(), ArchiveFiles::safeName(info.fileName()));
      // The handler may have named a path anywhere, so the new target is checked again.
      if (!ArchiveFiles::liesInside(destDir, target)) {
        m_lastError = QStringLiteral("cannot create %1").arg(target);
        return ErrCreate;
      }
      break;
    }
    }
  }
  outPath = target;
  return Success;
}

int RarArchive::finishEntry(const FileItem &item, ArchiveFiles::PendingFile &file, qint64 written,
                            quint32 crc, bool replace) {
  // The size is compared first and decides the message; an entry without a checksum is checked by
  // size alone.
  if (written != item.unpackedSize || (item.hasCrc && crc != item.crc32)) {
    m_lastError = QStringLiteral("%1: %2").arg(item.name, written != item.unpackedSize
                                                              ? QStringLiteral("wrong size")
                                                              : QStringLiteral("CRC mismatch"));
    // A wrong password decrypts to garbage, so a mismatch in an encrypted entry is reported as a
    // password error.
    return item.encrypted ? ErrBadPassword : ErrBadData;
  }
  if (!file.commit(replace)) {
    m_lastError = file.errorString();
    return ErrCreate;
  }
  return Success;
}

// Pulls chunks from source until it returns 0, then has finishEntry check them and move the file
// into place. Every early return destroys the PendingFile, which removes the partial output.
int RarArchive::writeEntry(const FileItem &item, const QString &destDir, bool withFolders,
                           const std::function<qint64(const char *&)> &source, Progress &progress,
                           QString &outPath) {
  bool replace = false;
  std::unique_ptr<ArchiveFiles::PendingFile> file;
  const int opened = openTarget(item, destDir, withFolders, outPath, replace, file);
  if (opened != Success) {
    return opened;
  }
  qint64 written = 0;
  quint32 crc = 0;
  for (;;) {
    // Checked once per chunk, so an abort takes effect after the current chunk at the latest.
    if (m_aborted) {
      m_lastError = QStringLiteral("aborted");
      return ErrUnknown;
    }
    const char *data = nullptr;
    const qint64 n = source(data);
    if (n < 0) {
      return item.encrypted ? ErrBadPassword : ErrBadData;
    }
    if (n == 0) {
      break;
    }
    written += n;
    // Tested before the chunk is written, so the temporary never grows past the limit. It counts
    // bytes really unpacked, whatever size the header states.
    if (MaxEntrySize >= 0 && written > MaxEntrySize) {
      m_lastError = QStringLiteral("%1 is larger than %2 bytes").arg(item.name).arg(MaxEntrySize);
      return ErrTooLarge;
    }
    // With 100 bytes promised and chunks of 64, written reaches 128 on the second one. That chunk
    // is dropped, and finishEntry sees 128 against 100 and reports a wrong size.
    if (written > item.unpackedSize) {
      break; // more than the header promised: damaged, reported below
    }
    crc = UpdateCRC32(crc, data, n);
    if (!file->write(data, n)) {
      m_lastError = file->errorString();
      return ErrWrite;
    }
    progress.done += n;
    if (events.onProgress) {
      events.onProgress(progress.total, progress.done, item.unpackedSize, written);
    }
  }
  return finishEntry(item, *file, written, crc, replace);
}

bool RarArchive::extract(const QString &destDir, bool withFolders, const QStringList &names,
                         const QStringList &masks) {
  // Clears an abort left from an earlier run, which would otherwise stop this one at once.
  m_aborted = false;
  if (!m_opened) {
    fail(ErrOpen, roExtract, QStringLiteral("no archive open"));
    return false;
  }
  if (!QDir().mkpath(destDir)) {
    fail(ErrCreate, roExtract, QStringLiteral("cannot create %1").arg(destDir));
    return false;
  }
  // The canonical path exists only once the folder does, so this has to follow mkpath.
  const QString dest = QFileInfo(destDir).canonicalFilePath();
  QList<int> picks;
  Progress progress;
  for (int i = 0; i < m_files.size(); ++i) {
    if (selected(m_files[i], names, masks)) {
      picks.append(i);
      // The total covers the picked entries only, so progress is measured against what was asked
      // for.
      progress.total = addSizes(progress.total, m_files[i].unpackedSize);
    }
  }
  m_currentVolume = 0;
  if (m_viaUnrar) {
    return extractWithUnrar(dest, withFolders, picks, progress);
  }
  // One encrypted entry is enough to send the whole extraction to unar, even if the picked entries
  // are not encrypted.
  return m_encryption || m_headerEncrypted
             ? extractWithUnar(dest, withFolders, picks, progress)
             : extractWithLibarchive(dest, withFolders, picks, progress);
}

bool RarArchive::reportEntry(const FileItem &item, const QString &outPath, int result, bool &ok) {
  // Volume changes are announced before the entry that needed them, and also for a skipped entry.
  reachVolume(item.lastVolume);
  if (result < 0) {
    return true; // skipped by the replace policy
  }
  if (events.onFileProcessed) {
    events.onFileProcessed(item.name, outPath, roExtract, result);
  }
  if (result != Success) {
    // ok is only ever cleared here, so going on after a failure under ForceTestToEnd still ends in
    // an overall failure.
    ok = false;
    return ForceTestToEnd && !m_aborted;
  }
  return true;
}
