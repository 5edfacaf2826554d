#pragma once

#include <QString>
#include <QStringList>

// A multi-volume RAR5 set made at test time by the real rar program: one
// file of pseudo-random bytes stored (no compression) in volumes of a
// chosen size, with or without a password, its headers encrypted or not.
namespace testsupport {

struct RarVolumeSetSpec {
  QString baseName;            // volumes "<baseName>.partNN.rar"
  qint64 dataSize = 0;         // the bytes of the one file, "<baseName>.bin"
  quint32 seed = 1;            // of its bytes
  int volumeKB = 64;           // the size of each volume
  QString password;            // empty: none
  bool encryptHeaders = false; // -hp (names hidden too) instead of -p
};

bool RarProgramAvailable();

// Makes the set in folder; returns its volumes' paths, sorted, or an empty
// list and error.
QStringList MakeRarVolumeSet(const QString &folder, const RarVolumeSetSpec &spec, QString *error);

} // namespace testsupport
