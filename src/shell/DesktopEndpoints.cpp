/*
 * Works out the names under which processes of one user find each other, and checks who is at the
 * other end. The folder comes first: the lock, socket and status key names are built on the path
 * it returns. The instance name separates programs by data folder, and the peer check compares
 * user ids on a connected socket.
 */
#include "shell/DesktopEndpoints.h"

#include "shell/CommandLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopEndpoints {

namespace {

bool isPrivateFolder(const QByteArray &path, QString *error) {
  struct stat st {};
  // lstat looks at the link itself, so a link to a good folder fails the directory test below.
  if (::lstat(path.constData(), &st) != 0) {
    if (error) {
      *error = QStringLiteral("cannot make ") + QFile::decodeName(path);
    }
    return false;
  }
  // The mask 077 covers all group and other bits: 0700 passes, 0750 does not.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    if (error) {
      *error = QFile::decodeName(path) + QStringLiteral(" is not a folder of this user alone");
    }
    return false;
  }
  return true;
}

} // namespace

QString folder(QString *error) {
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString path =
      !runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir()
          ? runtimeDir + QStringLiteral("/zendrik")
          : QDir::tempPath() + QStringLiteral("/zendrik-") + QString::number(::getuid());
  // The result of mkdir is not needed: whether it made the folder, found one or failed, the check
  // that follows decides.
  const QByteArray native = QFile::encodeName(path);
  ::mkdir(native.constData(), 0700); // an existing one is checked below
  return isPrivateFolder(native, error) ? path : QString();
}

QString instanceName(const QStringList &arguments, const QDateTime &now,
                     const QString &dataFolder) {
  if (hasInstanceSwitch(arguments)) {
    return QStringLiteral("zendrik-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  }
  // The folder as written, not resolved: it may not exist yet at a first
  // start, and its key must not change once it does.
  const QByteArray folder = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8();
  // 16 hex digits keep 64 bits of the hash, so the name has a bounded length however long the data
  // folder's path is.
  const QByteArray key =
      QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("zendrik-") + QString::number(::getuid()) + QLatin1Char('-') +
         QString::fromLatin1(key);
}

QString instanceSocket(const QString &folder, const QString &instance) {
  return folder + QLatin1Char('/') + instance + QStringLiteral(".socket");
}

QString instanceLock(const QString &folder, const QString &instance) {
  return folder + QLatin1Char('/') + instance + QStringLiteral(".lock");
}

QString remoteSocket(const QString &folder) {
  return folder + QStringLiteral("/remote.socket");
}

QString statusBlockKey(const QString &folder, int block) {
  return folder + QStringLiteral("/status") + QString::number(block);
}

bool peerIsSameUser(qintptr socketDescriptor) {
  // The kernel fills in these credentials, not the peer; a failed call counts as another user.
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
}

} // namespace DesktopEndpoints
