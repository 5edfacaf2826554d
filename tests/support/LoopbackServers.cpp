/*
 * Adds a one-server group to a list, numbered by its place there; use the returned reference
 * before changing the list again.
 */
#include "support/LoopbackServers.h"

Tserver &AppendLoopbackGroup(TMultiservers &Servers, quint16 Port, int Connections) {
  Tserver s;
  s.Enabled = true;
  s.Name = QStringLiteral("loopback %1").arg(Servers.size() + 1);
  s.Host = QStringLiteral("127.0.0.1");
  s.Port = QString::number(Port);
  s.Connections = QString::number(Connections);
  Servers.append(Tserversarray{s});
  return Servers.last().first();
}
