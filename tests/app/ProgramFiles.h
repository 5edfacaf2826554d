#pragma once

// What the real program left on disk, as the tests of the running program
// read it back.
#include "foundation/AppPaths.h"
#include "foundation/Crc32.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The first file of this name below folder; empty when there is none.
inline QString findFile(const QString &folder, const QString &name) {
  QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

// The names of every file below folder, sorted.
inline QStringList filesBelow(const QString &folder) {
  QStringList names;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    names << QFileInfo(it.next()).fileName();
  }
  names.sort();
  return names;
}

// The names below folder, hidden ones and folders too, that begin with
// prefix (the program's temporary files and folders, say).
inline QStringList namesBelowStartingWith(const QString &folder, const QString &prefix) {
  QStringList names;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString name = QFileInfo(it.next()).fileName();
    if (name.startsWith(prefix)) {
      names << name;
    }
  }
  return names;
}

// CRC-32 of a whole file; 0 when it cannot be read.
inline quint32 fileCrc(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  const QByteArray data = file.readAll();
  return UpdateCRC32(0, data.constData(), data.size());
}

// The daily log of a data folder; empty when there is none.
inline QString todaysLog(const QString &dataFolder = DataDir) {
  const QString folder = QDir(dataFolder).filePath(QStringLiteral("log"));
  const QStringList logs = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
  QFile file(logs.isEmpty() ? QString() : folder + QLatin1Char('/') + logs.first());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
