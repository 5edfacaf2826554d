#pragma once

#include "foundation/PasswordScrambler.h"
#include "foundation/Tserver.h"

#include <QByteArray>
#include <QString>

// The server list file servers.zdk: "Ver", a version byte (3 as written), the
// group count, and per group its server count and server records; integers
// are 32-bit little-endian, strings a byte length and their UTF-8 bytes,
// Booleans one byte. A file without "Ver" is version 0. Version 2 adds
// UseSSL and SelectGroup, version 3 UseArticle.

inline constexpr quint8 ServersFileVersion = 3;

struct TServersLoadResult {
  int Version = 0;
  bool Complete = true; // false when the file was cut or damaged
  QString Problem;      // what went wrong, for the log
};

// The file's bytes for `servers` in the current version.
QByteArray serversToBytes(const TMultiservers &servers, quint16 key = DefaultServerPasswordKey);

// Reads the file's bytes into `servers` (replaced). A cut or damaged file
// keeps what was read before the damage: the groups it announced exist, the
// servers of the group being read that were not reached stay empty. Counts
// and lengths are bounded by the bytes that remain before they allocate.
TServersLoadResult serversFromBytes(const QByteArray &data, TMultiservers &servers,
                                    quint16 key = DefaultServerPasswordKey);

// The password key of the settings (Options.ServerPasswordKey, 16 bits).
quint16 serverPasswordKey();

// Fills the global Servers from the file with the settings' password key; a
// file that is cut, damaged or cannot be opened is reported in the log. False
// when the load was not complete.
bool LoadServers(const QString &FileName);
bool loadServersFrom(const QString &FileName, TMultiservers &servers, quint16 key);

// Writes the global Servers to FileName in Folder through FileName + ".tmp",
// flushed and renamed over the old file. On failure the old file stays and
// `error` says why.
bool SaveServers(const QString &Folder, const QString &FileName, QString *error = nullptr);

// The same for any list (the wizard and tools write lists they built).
bool saveServersTo(const TMultiservers &servers, const QString &Folder, const QString &FileName,
                   QString *error = nullptr, quint16 key = DefaultServerPasswordKey);
