#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the block headers of one RAR volume say, read without libarchive: the
// encryption flags (which libarchive does not expose for headers), the volume
// chain flags and, per file header, sizes and CRC-32 for our own checks.
// RAR 1.5-4.x ("RAR4") and RAR 5.0 formats.
struct RarHeaderEntry {
  QString name; // "/" separated, as stored (not yet made safe)
  qint64 unpackedSize = 0;
  qint64 packedSize = 0; // this volume's share
  quint32 crc32 = 0;     // this part's CRC field (whole file when !splitAfter)
  bool hasCrc = false;
  bool encrypted = false;
  bool directory = false;
  bool splitBefore = false;
  bool splitAfter = false;
  bool stored = false;
  bool redirect = false; // a symbolic or hard link, its target kept as data or in a record
  bool symlink = false;  // RAR5: a symbolic link (or junction) to linkTarget
  bool hardlink = false; // RAR5: a hard link to the entry named linkTarget
  QString linkTarget;
  qint64 dataOffset = -1; // where this part's data starts in the volume (-1 unknown)
};

struct RarHeaderScan {
  bool ok = false; // a RAR signature and a readable main header
  int format = 0;  // 4 or 5
  bool isVolume = false;
  bool newNumbering = false;     // RAR4 ".partN.rar" flag
  bool headersEncrypted = false; // file headers cannot be read without a password
  bool moreVolumes = false;      // the end block (or a split entry) says a volume follows
  bool truncated = false;        // the file ends inside a block
  bool damaged = false;          // a header's CRC does not match, or a header cannot be
                                 // (its size is zero or its fields run over it)
  qint64 archiveOffset = 0;      // where the archive starts (behind a self-extracting stub)
  QList<RarHeaderEntry> entries;
};

// Reads the headers of one volume (or of pieces that together form one, as a
// plain split "name.001", "name.002" of a single archive). Sizes read from the
// file are bounded by the file sizes before they are used.
RarHeaderScan scanRarHeaders(const QStringList &pieces);

// True when the file starts with a RAR4 or RAR5 signature.
bool hasRarSignature(const QString &path);

// True when the file is a self-extracting RAR archive: a readable archive
// behind a program stub (within the first 4 MiB, as unrar looks).
bool isSelfExtractingRar(const QString &path);

// The name of the volume after `current`: with new numbering (RAR5, or the
// RAR4 main header flag) name.partN.rar -> name.part(N+1).rar (width kept);
// otherwise name.rar -> name.r00,
// name.rNN -> name.r(NN+1) (after .r99: .s00), name.NNN -> name.(NNN+1).
// Empty when the name follows none of these schemes.
QString nextRarVolumeName(const QString &current, bool newNumbering);
