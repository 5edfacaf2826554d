#pragma once

#include "foundation/ServersFile.h"
#include "support/LoopbackServers.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The settings every test of the running program starts from: the download
// folder, no close question and the given extra lines; then, for the keys
// the extra lines leave out (the first value of a key counts), no version
// check at start and the provider's web services and pages unset, so no
// request leaves loopback.
inline QByteArray ProgramSettingsText(const QString &downloads, const QByteArray &extra = {}) {
  return "[Basic]\r\nDownloadDir=" + downloads.toUtf8() + "/\r\n[Dialogs]\r\nClose=0\r\n" + extra +
         "\r\n[Startup]\r\nVersion=0\r\n[Provider]\r\nProviderWebService=\r\n"
         "ProviderRefundURL=\r\nProviderQuotaURLFormat=\r\nProviderUserPortal=\r\n"
         "ProviderForum=\r\n";
}

// servers.zdk in misc: one server group per entry, the loopback server at
// port with that many connections; the first server of the first group
// carries the login. Empty on success, else why not.
inline QString WriteProgramServers(const QString &misc, quint16 port, const QList<int> &connections,
                                   const QString &user = {}, const QString &password = {}) {
  TMultiservers servers;
  for (int n : connections) {
    Tserver &s = AppendLoopbackGroup(servers, port, n);
    s.LoginRequired = !user.isEmpty();
    s.UserName = user;
    s.Password = password;
  }
  QString error;
  if (!saveServersTo(servers, misc, QStringLiteral("servers.zdk"), &error)) {
    return error.isEmpty() ? QStringLiteral("servers.zdk not written") : error;
  }
  return {};
}
