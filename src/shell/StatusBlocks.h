#pragma once

#include <QByteArray>
#include <QSharedMemory>
#include <QString>

#include <array>
#include <memory>

// The two shared-memory status blocks (keys from DesktopEndpoints, readable
// by this user alone). Made, or opened when another instance made it, at
// the first request, so a program that is killed leaves none behind unless
// a script asked for them; every view is kept until the program ends.
class StatusBlocks {
public:
  explicit StatusBlocks(QString folder);

  // Writes a block's bytes (block 1 or 2); false, with *error, when the block
  // cannot be made or opened.
  bool write(int block, const QByteArray &bytes, QString *error);

  // The bytes of a block as another process reads them (the remote client):
  // empty, with *error, when there is none.
  static QByteArray read(const QString &folder, int block, QString *error);

private:
  bool attach(int block, QString *error);

  QString m_folder;
  std::array<std::unique_ptr<QSharedMemory>, 2> m_blocks;
};
