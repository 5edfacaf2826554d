// zendrik_make_servers: writes a servers.zdk with one server group, or with
// two groups of one server each as the provider wizard writes them.
#include "foundation/ServersFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Turns command line options into a server list on disk. main checks the options one after
// another, and a bad value ends the run through fail with status 2 before anything is written. One
// server record is built from the checked values, copied into a second group on request, and the
// list then goes to saveServersTo. parseOnOff leaves value untouched for an unknown word, so a
// caller has to test the returned flag.
bool parseOnOff(const QString &text, bool &value) {
  const QString t = text.toLower();
  if (t == "on" || t == "1" || t == "yes" || t == "true") {
    value = true;
    return true;
  }
  if (t == "off" || t == "0" || t == "no" || t == "false") {
    value = false;
    return true;
  }
  return false;
}

int fail(const QString &message) {
  std::fprintf(stderr, "zendrik_make_servers: %s\n", qPrintable(message));
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Writes a Zendrik server list (servers.zdk, current version) from arguments.");
  parser.addHelpOption();
  const QCommandLineOption out({"o", "out"}, "The file to write.", "file");
  const QCommandLineOption host("host", "News server host name or address.", "host");
  const QCommandLineOption port("port", "Port (default 119, or 563 with TLS).", "port");
  const QCommandLineOption user("user", "Login user name (no login when empty).", "name");
  const QCommandLineOption password("password", "Login password.", "password");
  const QCommandLineOption tls("tls", "TLS on or off (default off).", "on|off", "off");
  const QCommandLineOption connections("connections", "Connections (default 4).", "n", "4");
  const QCommandLineOption name("name", "Display name of the server.", "text",
                                "Holvane usenet server NL");
  const QCommandLineOption twoGroups(
      "two-groups", "Write two groups of one server each, as the provider wizard does.");
  const QCommandLineOption host2("host2", "Host of the second group (default: --host).", "host");
  const QCommandLineOption selectGroup("select-group", "Send GROUP before each fetch.");
  const QCommandLineOption useArticle("use-article", "Fetch with ARTICLE instead of BODY.");
  const QCommandLineOption disabled("disabled", "Write the servers disabled.");
  parser.addOptions({out, host, port, user, password, tls, connections, name, twoGroups, host2,
                     selectGroup, useArticle, disabled});
  // process() ends the program itself for --help or an unknown option, so the checks below run
  // only on options that parsed.
  parser.process(app);

  if (!parser.isSet(out) || !parser.isSet(host)) {
    return fail("--out and --host are required (see --help)");
  }
  bool useTls = false;
  if (!parseOnOff(parser.value(tls), useTls)) {
    return fail("--tls takes on or off");
  }
  bool ok = false;
  // toInt refuses trailing text as well as overflow: "4x" clears ok instead of being read as 4.
  const int count = parser.value(connections).toInt(&ok);
  if (!ok || count < 1 || count > 200) {
    return fail("--connections takes a number from 1 to 200");
  }
  // The default depends on useTls, so --tls has to be parsed first: "--tls on" alone gives 563,
  // while an explicit --port wins either way.
  const QString portText = parser.isSet(port) ? parser.value(port) : (useTls ? "563" : "119");
  const int portNumber = portText.toInt(&ok);
  if (!ok || portNumber < 1 || portNumber > 65535) {
    return fail("--port takes a number from 1 to 65535");
  }

  Tserver server;
  server.Enabled = !parser.isSet(disabled);
  server.Name = parser.value(name);
  server.Host = parser.value(host);
  // Written from the parsed number, not from the argument, so "0119" is stored as "119".
  server.Port = QString::number(portNumber);
  server.Connections = QString::number(count);
  server.UserName = parser.value(user);
  server.Password = parser.value(password);
  // Derived from the user name alone: a --password without --user is stored, but no login is asked
  // for.
  server.LoginRequired = !server.UserName.isEmpty();
  server.UseSSL = useTls;
  server.SelectGroup = parser.isSet(selectGroup);
  server.UseArticle = parser.isSet(useArticle);

  TMultiservers servers{{server}};
  if (parser.isSet(twoGroups)) {
    // The copy keeps port, TLS, login and connection count; --name therefore reaches only the
    // first group.
    Tserver second = server;
    second.Name = "Holvane usenet server USA";
    second.Host = parser.isSet(host2) ? parser.value(host2) : server.Host;
    servers.append(Tserversarray{second});
  }

  // Splits the path for saveServersTo: "out/servers.zdk" run from /tmp becomes "/tmp/out" and
  // "servers.zdk".
  const QFileInfo target(parser.value(out));
  QString error;
  if (!saveServersTo(servers, target.absolutePath(), target.fileName(), &error)) {
    return fail(QString("cannot write %1: %2").arg(target.filePath(), error));
  }
  return 0;
}
