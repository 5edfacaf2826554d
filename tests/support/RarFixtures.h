#pragma once

#include "support/RarWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Helpers shared by the RAR tests: entry contents that are easy to tell
// apart, reading back what an extraction wrote, and a set's options in one
// call.

// The options of a set: format, naming scheme and the largest number of
// entry bytes per volume (0: one archive).
RarFixtureOptions
RarSetOptions(RarFixtureOptions::Format format,
              RarFixtureOptions::Naming naming = RarFixtureOptions::Naming::OldStyle,
              qint64 volumeDataSize = 0);

// A short repeating run of printable bytes that starts at seed.
QByteArray RarFixturePattern(qint64 size, char seed);
// Bytes from a linear congruential generator: no run repeats within an entry,
// so a byte out of place shows in a comparison.
QByteArray RarFixtureNoise(qint64 size, quint32 seed);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray RarFixtureRead(const QString &path);
// Every file below dir (hidden ones too), as paths relative to dir.
QStringList RarFixtureFilesUnder(const QString &dir);
