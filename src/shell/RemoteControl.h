#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class LocalFrameServer;

// What the remote commands drive in the running program.
class RemoteControlHost {
public:
  virtual ~RemoteControlHost() = default;
  virtual bool connected() const = 0;
  virtual void clickConnect(bool down) = 0;
  virtual void setPause(bool down) = 0;
  virtual void setScheduler(bool down) = 0; // logs and applies the schedule as the button does
  virtual void setShutdown(bool down) = 0;
  // Fills status block 1 (MINF) or 2 (MINF2); false when it cannot be opened.
  virtual bool fillStatusBlock(int block) = 0;
};

// The answer to one remote command: exactly 5 bytes, a four-letter command
// and a zero byte, or "MINF2", in any case. 1337 for a known command, -1
// for anything else (logged: the sender is told nothing more), 0 when a
// status block could not be filled.
qint32 RemoteCommandAnswer(const QByteArray &frame, RemoteControlHost &host);

// The remote-control socket (DesktopEndpoints::remoteSocket) for scripts of
// the same user; the zendrik-remote program speaks to it.
class RemoteControl : public QObject {
  Q_OBJECT
public:
  explicit RemoteControl(RemoteControlHost &host, QObject *parent = nullptr);
  bool listen(const QString &path, QString *error);
  // How long a started frame may take to arrive complete.
  void setFrameTimeout(int ms);

  // Longest frame read before it is answered -1 (the rest is refused).
  static constexpr qint64 MaxFrameBytes = 256;

private:
  LocalFrameServer *m_server;
};
