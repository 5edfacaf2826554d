#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where the running program is reached by the same user's other processes:
// a folder only that user may enter ($XDG_RUNTIME_DIR/zendrik, else
// zendrik-<uid> in the temporary folder), holding the instance lock and
// socket and the remote-control socket; the status blocks' keys are made
// from it too, so a private XDG_RUNTIME_DIR gives a private set.
namespace DesktopEndpoints {

// The folder, made with mode 0700 when missing; empty (and *error set) when
// it cannot be made or is not the user's own (a link, another owner, open
// to others).
QString folder(QString *error = nullptr);

// The instance's name: "zendrik-<uid>-<key of the data folder>", so that
// starts on one data folder hand over to each other and a start on another
// (a portable copy, another profile) runs as a program of its own; with the
// switch "mi" one of the start's own from the date and time (two starts in
// one second share it).
QString instanceName(const QStringList &arguments, const QDateTime &now, const QString &dataFolder);

QString instanceSocket(const QString &folder, const QString &instance);
QString instanceLock(const QString &folder, const QString &instance);
QString remoteSocket(const QString &folder);
// The shared-memory keys of status block 1 (MINF) and 2 (MINF2).
QString statusBlockKey(const QString &folder, int block);

// True when the process at the other end of a connected local socket runs
// as this user.
bool peerIsSameUser(qintptr socketDescriptor);

} // namespace DesktopEndpoints
