#pragma once

#include "engine/archive/UnrarProgram.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <atomic>
#include <functional>
#include <memory>

namespace ArchiveFiles {
class PendingFile;
}

struct RarHeaderScan;

// A RAR set (RAR 1.5 to 5.0, one or more volumes named name.rar + name.r00...,
// name.partN.rar or name.001..., or self-extracting) opened, listed and
// extracted.
//
// RARLAB's `unrar` program reads the archives when it is installed (see
// UnrarProgram): it extracts into a private folder inside the destination,
// from where every entry the listing names is checked and moved into place.
// Without it, libarchive reads the data of unencrypted archives and the
// `unar`/`lsar` programs the encrypted ones (with the password as an
// argument: they take it no other way); the block headers are read by our own
// scanner for the encryption flags and the volume chain, and every entry's
// size and CRC-32 is checked here while it is written (libarchive does not
// check stored entries, and it ends a RAR5 set with a missing volume
// silently). Either way the block headers give the encryption flags, entry
// names become safe relative paths inside the destination, an entry appears
// under its final name only once complete and checked, a symbolic link stays
// a link only when it points inside the destination, and an existing file is
// replaced only when the replace event says so. An extraction succeeds only
// when every entry asked for came out.
//
// The events run synchronously in the calling thread.
class RarArchive {
public:
  enum Operation { roLoadDLL = 0, roOpenArchive, roCloseArchive, roListFiles, roExtract, roTest };
  enum ReplaceAction { rrCancel, rrOverwrite, rrSkip, rrRename };
  // Result and error codes (the UnRAR library's numbers).
  enum Error {
    Success = 0,
    ErrEndArchive = 10,
    ErrNoMemory = 11,
    ErrBadData = 12, // CRC-32 or size mismatch, damaged data
    ErrBadArchive = 13,
    ErrUnknownFormat = 14,
    ErrOpen = 15, // a file or a volume that cannot be opened (missing volume)
    ErrCreate = 16,
    ErrClose = 17,
    ErrRead = 18,
    ErrWrite = 19,
    ErrTooLarge = 20, // the entry is larger than the set limit
    ErrUnknown = 21,
    ErrMissingPassword = 22,
    ErrReference = 23,
    ErrBadPassword = 24, // the password does not decrypt the entry
    ErrUnsafeEntry = 25, // a path or a link that leads out of the destination: skipped
  };

  struct FileItem {
    QString name; // as stored, "/" separated
    qint64 unpackedSize = 0;
    qint64 packedSize = 0;
    quint32 crc32 = 0;
    bool hasCrc = false;
    bool encrypted = false;
    bool directory = false;
    bool symlink = false;  // a symbolic link to linkTarget
    bool hardlink = false; // a hard link to the entry named linkTarget
    QString linkTarget;
    bool complete = true; // every part lies in the volumes at hand
    int firstVolume = 0;
    int lastVolume = 0;
    int toolIndex = -1; // index for `unar -i`
  };

  struct Events {
    std::function<void(int errorCode, Operation operation)> onError;
    std::function<void(const FileItem &item)> onListFile;
    // Return false to cancel; an empty password also cancels.
    std::function<bool(const QString &entryName, QString &password)> onPasswordRequired;
    // Return false to cancel; otherwise newFileName names the volume to use.
    std::function<bool(const QString &requiredFileName, QString &newFileName)> onNextVolumeRequired;
    std::function<void(qint64 archiveTotal, qint64 archiveDone, qint64 fileTotal, qint64 fileDone)>
        onProgress;
    // existing: the file in the way; newName (for rrRename): the path to write
    // instead, a free name beside it when left empty.
    std::function<ReplaceAction(const QString &existing, QString &newName)> onReplace;
    std::function<void(const QString &newVolumeName)> onVolumeChanged;
    // An entry that unrar wrote into the private folder (staged) is about
    // to be moved to target, its place in the destination.
    std::function<void(const QString &staged, const QString &target)> onPlacing;
    std::function<void(const QString &entryName, const QString &outFileName, Operation operation,
                       int result)>
        onFileProcessed;
  };

  Events events;
  bool ReadMultiVolumeToEnd = false;
  bool AutoNextVolumeOnList = false; // ask for a missing volume while listing
  bool ForceTestToEnd = false;       // go on after a failed entry (unless aborted)
  qint64 MaxEntrySize = -1;          // larger entries fail with ErrTooLarge; -1 no limit
  // RARLAB's unrar (UnrarProgram::installed() where it is wanted); empty:
  // libarchive and unar/lsar read the archives.
  QString UnrarPath;
  QString UnarProgram = QStringLiteral("unar");
  QString LsarProgram = QStringLiteral("lsar");

  // The names of what an extraction through unrar keeps beside its
  // destination while it runs (a crash leaves them): the private folder it
  // writes into, and the joined pieces of a plain split.
  static QString StagingPrefix() { return QStringLiteral(".zendrik-unrar-"); }
  static QString JoinedPrefix() { return QStringLiteral(".zendrik-join-"); }

  // Opens the set whose first volume is path and lists it (onListFile per entry).
  bool openAndList(const QString &path);
  // Extracts every entry, or those named in `names` (exact, case-insensitive),
  // or matching one of `masks`, into destDir; with withFolders false every
  // file lands as its bare name. False when an entry failed or on abort.
  bool extract(const QString &destDir, bool withFolders, const QStringList &names = {},
               const QStringList &masks = {});
  // Stops the running operation soon; safe from any thread and from events.
  void abort() { m_aborted = true; }
  bool aborted() const { return m_aborted; }

  void setPassword(const QString &password) { m_password = password; }

  bool Encryption() const { return m_encryption; }
  bool HeaderEncrypted() const { return m_headerEncrypted; }
  const QList<FileItem> &files() const { return m_files; }
  const QStringList &volumes() const { return m_volumes; }
  // The volume that the set needs next but that does not exist (empty if none).
  QString missingVolume() const { return m_missingVolume; }
  QString lastError() const { return m_lastError; }
  // The pieces of a plain split that unrar reads joined; 0 when it reads the
  // volumes themselves.
  int joinedPieces() const { return m_joined ? int(m_volumes.size()) : 0; }

private:
  // The read size of the fallback extractors, and how long unar or lsar may
  // stay without any output.
  static constexpr qint64 kChunk = 256 * 1024;
  static constexpr int kToolTimeoutMs = 60 * 1000;

  struct Progress {
    qint64 total = 0;
    qint64 done = 0;
  };
  void reset();
  void fail(int code, Operation op, const QString &text);
  bool appendVolume(const QString &path, const RarHeaderScan &scan,
                    const QString &expectedName = {});
  bool followChain(bool askForMissing);
  bool listThroughLsar();
  bool listThroughUnrar(const RarHeaderScan &scan);
  // The pieces of a plain split joined into one hidden file beside them
  // (".zendrik-join-*"), which unrar reads as one archive; false when they
  // cannot be joined (the disk is full, say), with the reason.
  bool joinRawSplit(const QStringList &pieces);
  // What the entries picks unpack to, in bytes.
  qint64 neededBytes(const QList<int> &picks) const;
  bool extractWithUnrar(const QString &destDir, bool withFolders, const QList<int> &picks,
                        Progress &progress);
  // Moves an entry that unrar wrote into the private folder `staging` to
  // its place in destDir; Success, an error code, or -1 when skipped.
  int placeStagedEntry(const FileItem &item, const QString &staging, const QString &destDir,
                       bool withFolders, bool verify, QString &outPath);
  // The entry's path inside destDir after the replace policy (outPath) and
  // whether it may replace an existing file; Success, an error code, or -1
  // when the entry is skipped.
  int resolveTarget(const FileItem &item, const QString &destDir, bool withFolders,
                    QString &outPath, bool &replace);
  bool askPassword(const QString &entryName);
  bool selected(const FileItem &item, const QStringList &names, const QStringList &masks) const;
  void reachVolume(int volume);
  // The entry's path inside destDir after the replace policy (outPath),
  // whether it may replace an existing file, and its file opened under a
  // temporary name; Success, an error code, or -1 when the entry is skipped.
  int openTarget(const FileItem &item, const QString &destDir, bool withFolders, QString &outPath,
                 bool &replace, std::unique_ptr<ArchiveFiles::PendingFile> &file);
  // Checks the size and CRC-32 of what was written and, when both hold, puts
  // the file in place.
  int finishEntry(const FileItem &item, ArchiveFiles::PendingFile &file, qint64 written,
                  quint32 crc, bool replace);
  // Resolves the target path, the replace policy and writes one entry through
  // `source` (which points its argument at the next bytes and returns their
  // count, 0 at the end, -1 on error).
  int writeEntry(const FileItem &item, const QString &destDir, bool withFolders,
                 const std::function<qint64(const char *&)> &source, Progress &progress,
                 QString &outPath);
  // A symbolic link kept as a link when it stays inside destDir, a hard link
  // as a copy of the file it names; the targets as libarchive or the
  // headers give them.
  int writeLinkEntry(const FileItem &item, QString symlink, QString hardlink,
                     const QString &destDir, bool withFolders, QString &outPath);
  // Reports an entry's end (a result below 0: skipped, nothing to report);
  // false when the extraction stops there.
  bool reportEntry(const FileItem &item, const QString &outPath, int result, bool &ok);
  // True when the entry's data can be copied straight from the volumes.
  bool storedReadable(int index) const;
  int writeStoredEntry(int index, const QString &destDir, bool withFolders, Progress &progress,
                       QString &outPath);
  bool extractWithLibarchive(const QString &destDir, bool withFolders, const QList<int> &picks,
                             Progress &progress);
  bool extractWithUnar(const QString &destDir, bool withFolders, const QList<int> &picks,
                       Progress &progress);
  bool handleIncomplete(const FileItem &item);

  // Where a stored entry's data lies: one byte range per volume it spans.
  struct StoredPart {
    int volume = 0;
    qint64 offset = 0;
    qint64 length = 0;
  };
  struct StoredLayout {
    bool usable = false; // every part stored, plain data, offsets known
    QList<StoredPart> parts;
  };

  QString m_first;
  // What unrar reads: m_first, or the joined pieces of a plain split.
  QString m_unrarInput;
  std::unique_ptr<QTemporaryFile> m_joined;
  QStringList m_volumes;
  QList<FileItem> m_files;
  QList<StoredLayout> m_layouts; // one per entry of m_files (read from our header scan)
  QString m_password;
  QString m_missingVolume;
  QString m_chainName; // the scheme's name of the last volume (a stand-in may differ)
  QString m_lastError;
  bool m_opened = false;
  bool m_viaUnrar = false; // listed (and so extracted) by unrar
  bool m_rawSplit = false;
  bool m_newNumbering = false;
  bool m_encryption = false;
  bool m_headerEncrypted = false;
  bool m_chainOpen = false; // the last volume's last entry continues in a next volume
  int m_currentVolume = 0;
  std::atomic<bool> m_aborted{false};
};
