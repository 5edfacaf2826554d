// The server list servers.zdk as the program loads it at start (with a
// password key of the input's choice): what loads saves, and the saved file
// loads and saves again to the same bytes (passwords included).
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "foundation/ServersFile.h"

namespace {

QByteArray saveAndRead(const TMultiservers &servers, const QString &folder, quint16 key) {
  QString error;
  fuzz::check(saveServersTo(servers, folder, QStringLiteral("servers.zdk"), &error, key),
              "a server list cannot be saved");
  return fuzz::readFile(folder + QStringLiteral("/servers.zdk"));
}

} // namespace

ZENDRIK_FUZZ_TARGET(servers_file) {
  fuzz::InputReader in(data, size);
  const quint16 key = quint16(in.byte() << 8 | in.byte());
  const QString folder = fuzz::freshFolder(QStringLiteral("servers"));
  fuzz::writeFile(folder + QStringLiteral("/input.zdk"), in.rest());
  TMultiservers servers;
  loadServersFrom(folder + QStringLiteral("/input.zdk"), servers, key);

  const QByteArray once = saveAndRead(servers, folder, key);
  TMultiservers again;
  fuzz::check(loadServersFrom(folder + QStringLiteral("/servers.zdk"), again, key),
              "a server list we saved does not load whole");
  fuzz::check(again == servers, "a server list we saved loads to other servers");
  fuzz::check(saveAndRead(again, folder, key) == once, "a server list we saved reads differently");
  return 0;
}
