#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One local socket that the same user's processes send frames to: a
// little-endian 32-bit byte count, then that many bytes; every frame is
// answered with a little-endian signed 32-bit number. A connection from
// another user, a frame longer than the limit or one that does not arrive
// within the time-out is refused with a log entry and the connection closed;
// nothing here blocks the main thread.
class LocalFrameServer : public QObject {
  Q_OBJECT
public:
  // name: what the log calls the socket ("hand-over", "remote command").
  LocalFrameServer(QString name, qint64 maxFrameBytes, QObject *parent = nullptr);
  ~LocalFrameServer() override;

  // The answer to one frame.
  void setHandler(std::function<qint32(const QByteArray &)> handler) {
    m_handler = std::move(handler);
  }
  void setFrameTimeout(int ms) { m_timeoutMs = ms; }
  // Listens at the path, taking it over from a program that ended without
  // removing its socket. False (with *error) when that fails.
  bool listen(const QString &path, QString *error = nullptr);
  QString path() const;

private:
  void accept();
  void readFrames(QLocalSocket *socket);
  void refuse(QLocalSocket *socket, const QString &why);

  QString m_name;
  qint64 m_maxFrameBytes;
  int m_timeoutMs = 5000;
  QLocalServer *m_server;
  std::function<qint32(const QByteArray &)> m_handler;
};

// The sending side: one frame and its answer within the time-out.
namespace LocalFrameClient {
enum class Result { Answered, NoServer, NoAnswer };
Result send(const QString &path, const QByteArray &frame, int timeoutMs, qint32 *answer);
} // namespace LocalFrameClient
