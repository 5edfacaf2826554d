#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// ZIP and gzip files for the tests of the NZB archive import.

struct ZipFixtureEntry {
  QByteArray name; // UTF-8, as stored (may hold folders and "..")
  QByteArray data;
};

// A ZIP with the entries deflated (or stored); false on a write error.
bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries,
                     bool stored = false);

// One gzip member of data whose header names storedName (no name when empty),
// with its CRC-32 and length in the trailer.
QByteArray gzipFixture(const QByteArray &data, const QByteArray &storedName = {});
