#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Reading and writing a whole file in a test, in one call.

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes, or "<missing>" when it cannot be read: a file that is
// gone never compares equal to an expected empty one.
inline QByteArray fileBytesOrMissing(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the file with bytes; true when all of them were written.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Replaces the file with bytes; the test fails when that cannot be done.
inline void writeFileOrFail(const QString &path, const QByteArray &bytes) {
  ASSERT_TRUE(writeFileBytes(path, bytes)) << qPrintable(path);
}
