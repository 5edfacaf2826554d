#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes RAR archives for tests: RAR 2.9/4 format (the default) or RAR5,
// stored entries only, optionally split into volumes. RAR4 entries can be
// encrypted for real (AES-128, as RAR 3.x does it) or only flagged as
// encrypted, and the main header can carry the encrypted-headers flag.
struct RarFixtureEntry {
  QString name; // "/" separated; stored with "\" in RAR4
  QByteArray data;
  bool directory = false;
  bool flagEncrypted = false; // sets the entry's encrypted flag, data stays plain
};

struct RarFixtureOptions {
  enum class Format { Rar4, Rar5 };
  enum class Naming {
    OldStyle, // name.rar, name.r00, name.r01, ...
    PartN,    // name.part1.rar, name.part2.rar, ... (padded to the volume count)
    Numbered  // name.001, name.002, ...
  };
  Format format = Format::Rar4;
  Naming naming = Naming::OldStyle;
  // Largest number of entry data bytes in one volume; 0 writes a single archive.
  qint64 volumeDataSize = 0;
  // Non-empty: every file entry is AES-encrypted with it (RAR4 only, at most
  // 27 characters, which keeps the key derivation on standard SHA-1).
  QString password;
  bool flagHeadersEncrypted = false; // RAR4 main header flag only
};

class RarWriter {
public:
  // Writes the archive as basePath + the naming scheme's endings (basePath is
  // a folder plus the base name, e.g. "/tmp/x/movie"). Returns the volume paths
  // in order, empty on a write error.
  static QStringList write(const QString &basePath, const QList<RarFixtureEntry> &entries,
                           const RarFixtureOptions &options = {});

  // The volume name for the zero-based index under a naming scheme.
  static QString volumeName(const QString &basePath, RarFixtureOptions::Naming naming, int index,
                            int volumeCount, RarFixtureOptions::Format format);

  // RAR 3.x key derivation: 16-byte AES key and IV for password and 8-byte salt.
  static void deriveRar3Key(const QString &password, const QByteArray &salt, QByteArray &key,
                            QByteArray &iv);
};
