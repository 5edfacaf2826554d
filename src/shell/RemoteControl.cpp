/*
 * Turns a short frame from a local socket into one call on the host and a number for the sender.
 * RemoteControl owns the frame server and hands each frame to RemoteCommandAnswer, which checks
 * the length, looks the word up in a table, drives the host and logs the command. The answer is
 * returned from the same call, so the host's work is finished before the sender hears of it.
 */
#include "shell/RemoteControl.h"

#include "foundation/Log.h"
#include "shell/LocalFrameServer.h"

#include <algorithm>
#include <iterator>

namespace {

enum class Command { Conn, Disc, Paus, Unpa, Sche, Unsc, Shut, Unsh, Minf, Minf2 };

struct Known {
  const char *word;
  Command command;
  const char *logged; // the detail line
};

// Words are stored in upper case because the received word is upper-cased before the comparison;
// an entry in lower case would never match.
constexpr Known Commands[] = {{"CONN", Command::Conn, "MIRC connect command received"},
                              {"DISC", Command::Disc, "MIRC disconnect command received"},
                              {"PAUS", Command::Paus, "MIRC pause command received"},
                              {"UNPA", Command::Unpa, "MIRC unpause command received"},
                              {"SCHE", Command::Sche, "MIRC schedule command received"},
                              {"UNSC", Command::Unsc, "MIRC unschedule command received"},
                              {"SHUT", Command::Shut, "MIRC shutdown command received"},
                              {"UNSH", Command::Unsh, "MIRC dont shutdown command received"},
                              {"MINF", Command::Minf, "MIRC Info command received"},
                              {"MINF2", Command::Minf2, "MIRC Info command received"}};

// Hex keeps zero and control bytes readable in the log, and the cut at 16 bytes keeps a long frame
// from filling it: "CONN" with its zero byte becomes "43 4f 4e 4e 00".
QString printable(const QByteArray &frame) {
  return QString::fromLatin1(frame.left(16).toHex(' '));
}

} // namespace

qint32 RemoteCommandAnswer(const QByteArray &frame, RemoteControlHost &host) {
  if (frame.size() != 5) {
    transmitmsg(false,
                QStringLiteral("Remote command refused: %1 bytes, not 5 (%2)")
                    .arg(frame.size())
                    .arg(printable(frame)),
                2);
    return -1;
  }
  // The word ends at the first zero byte, or fills all five: "minf" plus zero gives "MINF", while
  // "minf2" has no zero and gives "MINF2".
  const qsizetype zero = frame.indexOf('\0');
  const QByteArray word = frame.left(zero >= 0 ? zero : 5).toUpper();
  const auto known = std::find_if(std::begin(Commands), std::end(Commands),
                                  [&](const Known &k) { return word == k.word; });
  if (known == std::end(Commands)) {
    transmitmsg(false, QStringLiteral("Remote command refused: unknown (%1)").arg(printable(frame)),
                2);
    return -1;
  }
  // The scheduler's own log lines come before the detail line; the
  // unschedule re-applies the hand-set speed after it.
  switch (known->command) {
  case Command::Conn:
    // A connect while connected is not clicked again, yet it is logged and answered 1337 like the
    // others.
    if (!host.connected()) {
      host.clickConnect(true);
    }
    break;
  case Command::Disc:
    host.clickConnect(false);
    break;
  case Command::Paus:
  case Command::Unpa:
    host.setPause(known->command == Command::Paus);
    break;
  case Command::Sche:
  case Command::Unsc:
    host.setScheduler(known->command == Command::Sche);
    break;
  case Command::Shut:
  case Command::Unsh:
    host.setShutdown(known->command == Command::Shut);
    break;
  // Nothing to switch here: the block is filled after the detail line is logged, because its
  // result decides the answer.
  case Command::Minf:
  case Command::Minf2:
    break;
  }
  transmitmsg(true, QString::fromLatin1(known->logged), 0);
  if (known->command == Command::Minf || known->command == Command::Minf2) {
    return host.fillStatusBlock(known->command == Command::Minf ? 1 : 2) ? 1337 : 0;
  }
  return 1337;
}

RemoteControl::RemoteControl(RemoteControlHost &host, QObject *parent)
    : QObject(parent),
      m_server(new LocalFrameServer(QStringLiteral("remote command"), MaxFrameBytes, this)) {
  // The handler keeps a reference to the host, so the host must outlive the server, which lives as
  // long as this object.
  m_server->setHandler(
      [&host](const QByteArray &frame) { return RemoteCommandAnswer(frame, host); });
}

bool RemoteControl::listen(const QString &path, QString *error) {
  return m_server->listen(path, error);
}

void RemoteControl::setFrameTimeout(int ms) {
  m_server->setFrameTimeout(ms);
}
