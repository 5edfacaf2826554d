#include "engine/archive/RarArchive.h"

#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarHeaderScan.h"
#include "engine/archive/RarStoredReader.h"
#include "foundation/ChildProcess.h"
#include "foundation/Crc32.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <limits>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr int kToolTimeoutMs = 60 * 1000; // without any output

bool isNumberedName(const QString &path) {
  static const QRegularExpression re(QStringLiteral("\\.\\d{3}$"));
  return re.match(path).hasMatch();
}

} // namespace

namespace {

// Sizes read from an archive may be anything: their sum saturates.
qint64 addSizes(qint64 a, qint64 b) {
  const quint64 sum = quint64(std::max<qint64>(0, a)) + quint64(std::max<qint64>(0, b));
  return qint64(std::min<quint64>(sum, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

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
  m_lastError = text;
  if (events.onError) {
    events.onError(code, op);
  }
}

bool RarArchive::appendVolume(const QString &path, const RarHeaderScan &scan,
                              const QString &expectedName) {
  const int volume = m_volumes.size();
  m_volumes.append(path);
  m_chainName = expectedName.isEmpty() ? path : expectedName;
  for (const RarHeaderEntry &part : scan.entries) {
    const bool plain = part.stored && !part.redirect && !part.encrypted && !part.directory &&
                       part.dataOffset >= 0 && !m_rawSplit;
    const StoredPart range{volume, part.dataOffset, part.packedSize};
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
    item.toolIndex = m_files.size();
    m_chainOpen = part.splitAfter && !part.splitBefore;
    m_encryption = m_encryption || part.encrypted;
    m_files.append(item);
    m_layouts.append(StoredLayout{plain, {range}});
  }
  return true;
}

bool RarArchive::followChain(bool askForMissing) {
  RarHeaderScan scan = scanRarHeaders({m_volumes.last()});
  bool more = scan.moreVolumes;
  while (more && !m_aborted) {
    const QString expected = nextRarVolumeName(m_chainName, m_newNumbering);
    QString next = expected;
    if (next.isEmpty()) {
      m_missingVolume = m_volumes.last() + "?";
      return false;
    }
    if (!QFileInfo::exists(next)) {
      QString replacement;
      if (!askForMissing || !events.onNextVolumeRequired ||
          !events.onNextVolumeRequired(next, replacement) || !QFileInfo::exists(replacement)) {
        m_missingVolume = next;
        return false;
      }
      next = replacement;
    }
    scan = scanRarHeaders({next});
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
      for (QString next = nextRarVolumeName(path, m_newNumbering);
           !next.isEmpty() && QFileInfo::exists(next);
           next = nextRarVolumeName(next, m_newNumbering)) {
        m_volumes.append(next);
      }
    }
    if (!askPassword(QFileInfo(path).fileName())) {
      fail(ErrMissingPassword, roOpenArchive, QStringLiteral("the archive headers are encrypted"));
      return false;
    }
    if (!listThroughLsar()) {
      return false;
    }
  } else if (m_rawSplit) {
    appendVolume(path, scan);
    m_volumes = pieces;
    for (FileItem &item : m_files) {
      item.complete = item.complete || !scan.truncated;
    }
  } else {
    appendVolume(path, scan);
    if (ReadMultiVolumeToEnd || scan.moreVolumes) {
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
  if (!lsar.waitForStarted() || !lsar.waitForFinished(kToolTimeoutMs)) {
    lsar.kill();
    lsar.waitForFinished();
    fail(ErrUnknown, roListFiles, QStringLiteral("%1 could not be run").arg(LsarProgram));
    return false;
  }
  const QJsonObject doc = QJsonDocument::fromJson(lsar.readAllStandardOutput()).object();
  const QJsonArray contents = doc.value("lsarContents").toArray();
  if (lsar.exitCode() != 0 || contents.isEmpty()) {
    fail(ErrBadPassword, roListFiles,
         QStringLiteral("the archive could not be listed (wrong password or damaged headers)"));
    return false;
  }
  for (const QJsonValue &v : contents) {
    const QJsonObject o = v.toObject();
    FileItem item;
    item.name = o.value("XADFileName").toString().replace('\\', '/');
    item.unpackedSize = qint64(o.value("XADFileSize").toDouble());
    item.packedSize = qint64(o.value("XADCompressedSize").toDouble());
    item.directory = o.value("XADIsDirectory").toInt() != 0;
    item.encrypted = o.value("XADIsEncrypted").toInt() != 0;
    const QJsonValue crc = o.contains("RAR5CRC32") ? o.value("RAR5CRC32") : o.value("RARCRC32");
    // An encrypted RAR5 checksum may be keyed by the password, or be the
    // first part's of a file split across volumes: unar checks such data.
    const bool rar5Encrypted = o.contains("RAR5CRC32") && item.encrypted;
    item.hasCrc = !crc.isUndefined() && !item.directory && !rar5Encrypted;
    item.crc32 = quint32(qint64(crc.toDouble()));
    item.toolIndex = o.value("XADIndex").toInt();
    item.lastVolume = m_volumes.size() - 1;
    m_files.append(item);
  }
  return true;
}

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
    if (ArchiveFiles::matchesMask(item.name, m) ||
        ArchiveFiles::matchesMask(item.name.section('/', -1), m)) {
      return true;
    }
  }
  return false;
}

void RarArchive::reachVolume(int volume) {
  while (m_currentVolume < volume && m_currentVolume + 1 < m_volumes.size()) {
    ++m_currentVolume;
    if (events.onVolumeChanged) {
      events.onVolumeChanged(m_volumes[m_currentVolume]);
    }
  }
}

bool RarArchive::handleIncomplete(const FileItem &item) {
  // The entry runs on into a volume that is not there: ask for it once.
  const QString required =
      m_missingVolume.isEmpty() ? nextRarVolumeName(m_chainName, m_newNumbering) : m_missingVolume;
  QString replacement;
  if (!m_rawSplit && events.onNextVolumeRequired &&
      events.onNextVolumeRequired(required, replacement) && QFileInfo::exists(replacement)) {
    const RarHeaderScan scan = scanRarHeaders({replacement});
    if (scan.ok && !scan.headersEncrypted) {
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
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    QString newName;
    const ReplaceAction action = events.onReplace ? events.onReplace(target, newName) : rrCancel;
    switch (action) {
    case rrCancel:
      m_lastError = QStringLiteral("%1 already exists").arg(target);
      return ErrCreate;
    case rrSkip:
      return -1;
    case rrOverwrite:
      replace = !QFileInfo(target).isDir();
      break;
    case rrRename: {
      const QFileInfo info(newName.isEmpty() ? target : newName);
      target =
          info.absolutePath() + '/' +
          ArchiveFiles::uniqueName(info.absolutePath(), ArchiveFiles::safeName(info.fileName()));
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
  if (written != item.unpackedSize || (item.hasCrc && crc != item.crc32)) {
    m_lastError = QStringLiteral("%1: %2").arg(item.name, written != item.unpackedSize
                                                              ? QStringLiteral("wrong size")
                                                              : QStringLiteral("CRC mismatch"));
    return item.encrypted ? ErrBadPassword : ErrBadData;
  }
  if (!file.commit(replace)) {
    m_lastError = file.errorString();
    return ErrCreate;
  }
  return Success;
}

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
    if (MaxEntrySize >= 0 && written > MaxEntrySize) {
      m_lastError = QStringLiteral("%1 is larger than %2 bytes").arg(item.name).arg(MaxEntrySize);
      return ErrTooLarge;
    }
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
  m_aborted = false;
  if (!m_opened) {
    fail(ErrOpen, roExtract, QStringLiteral("no archive open"));
    return false;
  }
  if (!QDir().mkpath(destDir)) {
    fail(ErrCreate, roExtract, QStringLiteral("cannot create %1").arg(destDir));
    return false;
  }
  const QString dest = QFileInfo(destDir).canonicalFilePath();
  QList<int> picks;
  Progress progress;
  for (int i = 0; i < m_files.size(); ++i) {
    if (selected(m_files[i], names, masks)) {
      picks.append(i);
      progress.total = addSizes(progress.total, m_files[i].unpackedSize);
    }
  }
  m_currentVolume = 0;
  if (m_viaUnrar) {
    return extractWithUnrar(dest, withFolders, picks, progress);
  }
  return m_encryption || m_headerEncrypted
             ? extractWithUnar(dest, withFolders, picks, progress)
             : extractWithLibarchive(dest, withFolders, picks, progress);
}

namespace {

struct ArchiveDeleter {
  void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

ArchivePtr openLibarchive(const QStringList &volumes, std::vector<QByteArray> &storage) {
  ArchivePtr a(archive_read_new());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  storage.clear();
  for (const QString &v : volumes) {
    storage.push_back(QFile::encodeName(v));
  }
  std::vector<const char *> names;
  for (const QByteArray &s : storage) {
    names.push_back(s.constData());
  }
  names.push_back(nullptr);
  if (archive_read_open_filenames(a.get(), names.data(), 64 * 1024) != ARCHIVE_OK) {
    return nullptr;
  }
  return a;
}

} // namespace

bool RarArchive::reportEntry(const FileItem &item, const QString &outPath, int result, bool &ok) {
  reachVolume(item.lastVolume);
  if (result < 0) {
    return true; // skipped by the replace policy
  }
  if (events.onFileProcessed) {
    events.onFileProcessed(item.name, outPath, roExtract, result);
  }
  if (result != Success) {
    ok = false;
    return ForceTestToEnd && !m_aborted;
  }
  return true;
}

bool RarArchive::storedReadable(int index) const {
  const FileItem &item = m_files[index];
  return index < m_layouts.size() && m_layouts[index].usable && item.complete && !item.directory &&
         !item.encrypted;
}

int RarArchive::writeStoredEntry(int index, const QString &destDir, bool withFolders,
                                 Progress &progress, QString &outPath) {
  QList<RarStoredReader::Span> spans;
  for (const StoredPart &part : m_layouts[index].parts) {
    spans.append({m_volumes[part.volume], part.offset, part.length});
  }
  RarStoredReader reader(spans);
  const FileItem &item = m_files[index];
  if (MaxEntrySize >= 0 && reader.totalLength() > MaxEntrySize) {
    m_lastError = QStringLiteral("%1 is larger than %2 bytes").arg(item.name).arg(MaxEntrySize);
    return ErrTooLarge;
  }
  if (reader.totalLength() != item.unpackedSize) {
    m_lastError = QStringLiteral("%1: wrong size").arg(item.name);
    return ErrBadData;
  }
  bool replace = false;
  std::unique_ptr<ArchiveFiles::PendingFile> file;
  const int opened = openTarget(item, destDir, withFolders, outPath, replace, file);
  if (opened != Success) {
    return opened;
  }
  quint32 crc = 0;
  const qint64 before = progress.done;
  const qint64 written = reader.copyTo(file->handle(), crc, [&](qint64 done) {
    progress.done = before + done;
    if (events.onProgress) {
      events.onProgress(progress.total, progress.done, item.unpackedSize, done);
    }
    return !m_aborted;
  });
  if (written < 0) {
    m_lastError = reader.errorString();
    if (m_aborted || reader.failure() == RarStoredReader::Failure::Stopped) {
      return ErrUnknown;
    }
    return reader.failure() == RarStoredReader::Failure::Write ? ErrWrite : ErrBadData;
  }
  return finishEntry(item, *file, written, crc, replace);
}

int RarArchive::writeLinkEntry(const FileItem &item, QString symlink, QString hardlink,
                               const QString &destDir, bool withFolders, QString &outPath) {
  if (symlink.isEmpty() && item.symlink) {
    symlink = item.linkTarget;
  }
  if (hardlink.isEmpty() && item.hardlink) {
    hardlink = item.linkTarget;
  }
  bool replace = false;
  const int resolved = resolveTarget(item, destDir, withFolders, outPath, replace);
  if (resolved != Success) {
    return resolved;
  }
  if (replace) {
    QFile::remove(outPath);
  }
  if (!hardlink.isEmpty()) {
    // A second name of a file extracted before it: a copy of it.
    const QString rel = ArchiveFiles::safeRelativePath(hardlink);
    const QString source = destDir + '/' + rel;
    if (rel.isEmpty() || ArchiveFiles::leavesFolder(hardlink) ||
        !ArchiveFiles::liesInside(destDir, source) || !QFile::copy(source, outPath)) {
      m_lastError =
          QStringLiteral("%1: a link to %2, which is not there: skipped").arg(item.name, hardlink);
      return ErrUnsafeEntry;
    }
    return Success;
  }
  if (!ArchiveFiles::linkStaysInside(destDir, outPath, symlink)) {
    m_lastError =
        QStringLiteral("%1: a link to %2, outside the folder: skipped").arg(item.name, symlink);
    outPath.clear();
    return ErrUnsafeEntry;
  }
  if (::symlink(QFile::encodeName(symlink).constData(), QFile::encodeName(outPath).constData()) !=
      0) {
    m_lastError = QStringLiteral("cannot create the link %1").arg(outPath);
    return ErrCreate;
  }
  return Success;
}

bool RarArchive::extractWithLibarchive(const QString &destDir, bool withFolders,
                                       const QList<int> &picks, Progress &progress) {
  // Stored entries are copied straight from the volumes; libarchive reads the
  // others, opened when the first of them comes.
  std::vector<QByteArray> storage;
  std::vector<char> buffer(kChunk);
  ArchivePtr a;
  int index = 0; // libarchive's entries follow our file headers one to one
  const auto reopen = [&](const QStringList &volumes) {
    a = openLibarchive(volumes, storage);
    index = 0;
    if (!a) {
      fail(ErrOpen, roExtract, QStringLiteral("cannot open %1").arg(volumes.first()));
    }
    return bool(a);
  };
  bool ok = true;
  for (int pick : picks) {
    if (m_aborted) {
      return false;
    }
    if (!m_files[pick].complete) {
      const int before = m_volumes.size();
      if (!handleIncomplete(m_files[pick])) {
        return false;
      }
      if (m_volumes.size() != before && a && !reopen(m_volumes)) {
        return false; // new volumes: read the set again from the start up to this entry
      }
    }
    const FileItem item = m_files[pick];
    reachVolume(item.firstVolume);
    if (item.directory) {
      if (withFolders) {
        const QString rel = ArchiveFiles::safeRelativePath(item.name);
        const QString path = destDir + '/' + rel;
        if (!rel.isEmpty() && ArchiveFiles::liesInside(destDir, path)) {
          QDir().mkpath(path);
        }
      }
      continue;
    }
    QString outPath;
    int result = Success;
    const bool direct = storedReadable(pick);
    if (direct) {
      result = writeStoredEntry(pick, destDir, withFolders, progress, outPath);
    } else {
      if (!a && !reopen(m_volumes)) {
        return false;
      }
      archive_entry *entry = nullptr;
      if (index > pick && !reopen(m_volumes)) {
        return false;
      }
      while (index <= pick) {
        int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF && m_files[index].firstVolume > 0) {
          // libarchive ends a set at a volume's end block when no file runs on
          // into the next volume: go on with a reader from the next file's volume.
          const int at = index;
          if (!reopen(m_volumes.mid(m_files[at].firstVolume))) {
            return false;
          }
          index = at;
          rc = archive_read_next_header(a.get(), &entry);
        }
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
          m_lastError = QString::fromUtf8(archive_error_string(a.get()));
          if (events.onFileProcessed) {
            events.onFileProcessed(item.name, QString(), roExtract, ErrBadArchive);
          }
          return false;
        }
        ++index;
      }
      const char *symlink = archive_entry_symlink(entry);
      const char *hardlink = archive_entry_hardlink(entry);
      if (item.symlink || item.hardlink || symlink || hardlink) {
        result = writeLinkEntry(item, QString::fromUtf8(symlink ? symlink : ""),
                                QString::fromUtf8(hardlink ? hardlink : ""), destDir, withFolders,
                                outPath);
      } else
        result = writeEntry(
            item, destDir, withFolders,
            [&](const char *&data) -> qint64 {
              const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
              if (n < 0) {
                m_lastError = QString::fromUtf8(archive_error_string(a.get()));
              }
              data = buffer.data();
              return n;
            },
            progress, outPath);
    }
    if (!reportEntry(item, outPath, result, ok)) {
      return false;
    }
    // The reader may stand inside a failed entry's data: go on from a fresh one.
    if (result > Success && !direct && !reopen(m_volumes)) {
      return false;
    }
  }
  return ok && !m_aborted;
}

bool RarArchive::extractWithUnar(const QString &destDir, bool withFolders, const QList<int> &picks,
                                 Progress &progress) {
  // unar finds volumes by name only and knows no name.001 volume sets: give it
  // the volumes as name.partN.rar links in a private folder.
  QTemporaryDir links;
  QString archivePath = m_volumes.first();
  if (m_volumes.size() > 1 && !m_rawSplit) {
    if (!links.isValid()) {
      fail(ErrCreate, roExtract, QStringLiteral("no temporary folder"));
      return false;
    }
    const int width = int(QString::number(m_volumes.size()).size());
    for (int v = 0; v < m_volumes.size(); ++v) {
      const QString link =
          links.filePath(QStringLiteral("set.part%1.rar").arg(v + 1, width, 10, QChar('0')));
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
    if (item.encrypted && !askPassword(item.name)) {
      result = ErrMissingPassword;
      m_lastError = QStringLiteral("%1 needs a password").arg(item.name);
    } else {
      QProcess unar;
      QStringList args{QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-nr"),
                       QStringLiteral("-k"), QStringLiteral("skip")};
      if (!m_password.isEmpty()) {
        args << QStringLiteral("-p") << m_password;
      }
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
              while (unar.bytesAvailable() == 0) {
                if (unar.state() == QProcess::NotRunning) {
                  return 0;
                }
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
        if (unar.state() != QProcess::NotRunning) {
          unar.kill();
        }
        unar.waitForFinished();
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
