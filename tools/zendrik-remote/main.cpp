// zendrik-remote COMMAND
//
// Sends one remote command (CONN, DISC, PAUS, UNPA, SCHE, UNSC, SHUT, UNSH,
// MINF, MINF2; any case) to the Zendrik of this user and prints its answer:
// 1337 for a known command, -1 for any other. After MINF and MINF2 it prints
// the status block the program filled, one "field=value" line each.
// Exit status: 0 answered 1337, 1 any other answer, 2 no program answered.

#include "shell/DesktopEndpoints.h"
#include "shell/LocalFrameServer.h"
#include "shell/StatusBlockLayout.h"
#include "shell/StatusBlocks.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void printBlock(QTextStream &out, const TStatusBlockFields &f, int block) {
  out << "time=" << f.RequestTime.toString(Qt::ISODateWithMs) << '\n'
      << "version=" << f.Version << '\n'
      << "connected=" << int(f.Connected) << '\n'
      << "paused=" << int(f.Paused) << '\n'
      << "scheduler=" << int(f.Scheduler) << '\n'
      << "shutdown=" << int(f.Shutdown) << '\n'
      << "speedlimit=" << f.SpeedLimit << '\n'
      << "speed=" << f.Speed << '\n'
      << "queue=" << f.QueueSize << '\n'
      << "eta=" << f.Eta << '\n'
      << "transferred=" << f.Transferred << '\n'
      << "freespace=" << f.FreeSpace << '\n'
      << "collection=" << f.Collection << '\n';
  if (block == 2) {
    out << "remaining=" << f.CollectionRemaining << '\n'
        << "collectioneta=" << f.CollectionEta << '\n';
  }
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    err << "usage: zendrik-remote COMMAND   (CONN DISC PAUS UNPA SCHE UNSC SHUT UNSH MINF MINF2)\n";
    return 2;
  }
  QString error;
  const QString folder = DesktopEndpoints::folder(&error);
  if (folder.isEmpty()) {
    err << "zendrik-remote: " << error << '\n';
    return 2;
  }
  // A four-letter word goes with its zero byte; five letters go as they are.
  QByteArray frame = args[1].toLatin1().left(5);
  if (frame.size() < 5) {
    frame.append('\0');
  }
  qint32 answer = 0;
  if (LocalFrameClient::send(DesktopEndpoints::remoteSocket(folder), frame, 5000, &answer) !=
      LocalFrameClient::Result::Answered) {
    err << "zendrik-remote: Zendrik does not run or does not answer\n";
    return 2;
  }
  out << answer << '\n';
  const QByteArray word = frame.toUpper();
  const int block = word.startsWith("MINF2") ? 2 : word.startsWith("MINF") ? 1 : 0;
  if (answer == 1337 && block != 0) {
    const QByteArray bytes = StatusBlocks::read(folder, block, &error);
    if (bytes.isEmpty()) {
      err << "zendrik-remote: " << error << '\n';
      return 1;
    }
    printBlock(out, StatusBlockLayout::decode(bytes, block), block);
  }
  return answer == 1337 ? 0 : 1;
}
