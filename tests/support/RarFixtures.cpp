/*
 * Builds entry contents and set options for RAR tests and reads extracted files back from disk.
 * The contents depend on nothing but size and seed, so a test can make the same bytes again to
 * compare.
 */
#include "support/RarFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RarFixtureOptions RarSetOptions(RarFixtureOptions::Format format, RarFixtureOptions::Naming naming,
                                qint64 volumeDataSize) {
  RarFixtureOptions o;
  o.format = format;
  o.naming = naming;
  o.volumeDataSize = volumeDataSize;
  return o;
}

QByteArray RarFixturePattern(qint64 size, char seed) {
  QByteArray out(size, '\0');
  for (qint64 i = 0; i < size; ++i) {
    // 13 and 71 share no factor, so the run repeats after 71 bytes. Seed '0' gives "0=J..."; seeds
    // above '8' go past the printable range.
    out[i] = char(seed + (i * 13) % 71);
  }
  return out;
}

QByteArray RarFixtureNoise(qint64 size, quint32 seed) {
  QByteArray out(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps.
    out[i] = char(seed >> 24);
  }
  return out;
}

QByteArray RarFixtureRead(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList RarFixtureFilesUnder(const QString &dir) {
  QStringList out;
  const QFileInfoList infos =
      QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QFileInfo &info : infos) {
    if (info.isDir()) {
      // Inner paths get the folder's name in front, as in "sub/x.bin"; an empty folder adds
      // nothing.
      for (const QString &inner : RarFixtureFilesUnder(info.filePath())) {
        out << info.fileName() + '/' + inner;
      }
    } else {
      out << info.fileName();
    }
  }
  return out;
}
