#pragma once

#include "support/TestFiles.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Fixture makers for the post-processing tests: random data files and PAR2
// sets made by Debian's par2 program in a test's own folder.
namespace par2fixture {

// Random bytes from a fixed seed, so a failing case can be repeated.
QByteArray randomBytes(qint64 size, quint32 seed);

// Runs "par2 create -q -s<blockSize> -c<recovery> -n<volumes> <base> files..."
// in folder (files are names inside it). True when par2 exits with 0.
bool par2Create(const QString &folder, const QString &base, const QStringList &files, int blockSize,
                int recovery, int volumes, QString *output = nullptr);

// Runs "par2 verify <base> extra..." in folder and returns, per file name
// that par2 reports on, the number of data blocks it found in that file
// (a target: its own blocks; an extra file: the blocks it found in it).
QMap<QString, int> par2VerifyCounts(const QString &folder, const QString &base,
                                    const QStringList &extra = {}, QString *output = nullptr);

// True when the par2 program can be run.
bool par2Available();

} // namespace par2fixture
