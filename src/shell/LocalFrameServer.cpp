/*
 * Takes length-prefixed frames over a local socket, passes each to the handler and writes its
 * number back; the client half sends one frame and waits for that number. accept() gives a
 * connection its time-out timer and calls readFrames(), which runs again whenever data arrives and
 * works through the complete frames in the buffer. The timer and the busy mark belong to the
 * socket, so they end with it and one slow connection does not hold up the state of another.
 */
#include "shell/LocalFrameServer.h"

#include "foundation/Log.h"
#include "shell/DesktopEndpoints.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr int HeaderBytes = 4;
constexpr const char *BusyProperty = "zendrikFrameBusy";

QByteArray littleEndian32(quint32 value) {
  QByteArray bytes(HeaderBytes, Qt::Uninitialized);
  qToLittleEndian(value, bytes.data());
  return bytes;
}

} // namespace

LocalFrameServer::LocalFrameServer(QString name, qint64 maxFrameBytes, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_maxFrameBytes(maxFrameBytes),
      m_server(new QLocalServer(this)) {
  // Has to be set before listen(), as it governs the access rights the socket is created with.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &LocalFrameServer::accept);
}

LocalFrameServer::~LocalFrameServer() {
  m_server->close(); // removes its socket file
}

bool LocalFrameServer::listen(const QString &path, QString *error) {
  if (m_server->listen(path)) {
    return true;
  }
  if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
    // An address in use may be a live server or just a leftover socket file. Only a probe that
    // nobody accepts within 500 ms leads to the file's removal and a second try.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
      if (error) {
        *error = path + QStringLiteral(" is in use by another program");
      }
      return false;
    }
    QLocalServer::removeServer(path); // left by a program that was killed
    if (m_server->listen(path)) {
      return true;
    }
  }
  if (error) {
    *error = m_server->errorString();
  }
  return false;
}

QString LocalFrameServer::path() const {
  return m_server->fullServerName();
}

void LocalFrameServer::accept() {
  // One signal may stand for several waiting connections, so the queue is emptied here.
  while (QLocalSocket *socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!DesktopEndpoints::peerIsSameUser(socket->socketDescriptor())) {
      refuse(socket, QStringLiteral("it comes from another user"));
      continue;
    }
    // A child of the socket: it is deleted along with it, and readFrames() finds it there.
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [this, socket] {
      // Bytes still waiting are part of a frame and worth a log entry; a connection that is merely
      // idle is closed without one.
      if (socket->bytesAvailable() > 0) {
        refuse(socket, QStringLiteral("it did not arrive complete in time"));
      } else {
        socket->disconnectFromServer();
      }
    });
    timer->start(m_timeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
    // Data that came before readyRead was connected raises no new signal, so it is looked for once
    // by hand.
    readFrames(socket);
  }
}

void LocalFrameServer::readFrames(QLocalSocket *socket) {
  // A handler may run a nested event loop (a disconnect waits for its threads):
  // the socket can end and be deleted meanwhile, and further data must not
  // start a second frame before this one is answered.
  if (socket->property(BusyProperty).toBool()) {
    return;
  }
  const QPointer<QLocalSocket> alive(socket);
  // The loop also picks up frames that arrived while the handler ran, since their readyRead calls
  // returned at the busy mark.
  while (socket->state() == QLocalSocket::ConnectedState &&
         socket->bytesAvailable() >= HeaderBytes) {
    // Only peeked at: while the frame is incomplete the count must stay in the buffer for the next
    // call.
    QByteArray header = socket->peek(HeaderBytes);
    const quint32 count = qFromLittleEndian<quint32>(header.constData());
    // Compared as 64 bits, so a count above 2147483647 does not turn negative and slip under the
    // limit. The sender gets -1 before the connection closes.
    if (qint64(count) > m_maxFrameBytes) {
      socket->write(littleEndian32(quint32(qint32(-1))));
      refuse(socket,
             QStringLiteral("it announces %1 bytes (at most %2)").arg(count).arg(m_maxFrameBytes));
      return;
    }
    // A count of 10 needs 14 bytes in the buffer, header included.
    if (socket->bytesAvailable() < HeaderBytes + qint64(count)) {
      return; // the rest comes later
    }
    socket->skip(HeaderBytes);
    const QByteArray frame = socket->read(count);
    auto *timer = socket->findChild<QTimer *>();
    if (timer) {
      timer->stop(); // the time-out is for the sender, not for the handler
    }
    socket->setProperty(BusyProperty, true);
    const qint32 answer = m_handler ? m_handler(frame) : 0;
    // Neither the socket nor its timer may be touched from here on if the socket was deleted.
    if (!alive) {
      return; // the sender went away while the handler ran
    }
    socket->setProperty(BusyProperty, false);
    if (socket->state() != QLocalSocket::ConnectedState) {
      return;
    }
    socket->write(littleEndian32(quint32(answer)));
    socket->flush();
    if (timer) {
      timer->start(m_timeoutMs); // the next frame has its own time
    }
  }
}

void LocalFrameServer::refuse(QLocalSocket *socket, const QString &why) {
  transmitmsg(false, QStringLiteral("Refused a %1 because %2").arg(m_name, why), 2);
  // Pushes out the -1 that readFrames() may just have written.
  socket->flush();
  socket->disconnectFromServer();
}

namespace LocalFrameClient {

Result send(const QString &path, const QByteArray &frame, int timeoutMs, qint32 *answer) {
  // One deadline covers connecting and waiting: of 1000 ms, a connection that took 300 leaves 700
  // for the answer.
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
    return Result::NoServer;
  }
  socket.write(littleEndian32(quint32(frame.size())) + frame);
  while (socket.bytesAvailable() < HeaderBytes) {
    if (deadline.hasExpired() ||
        !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
      if (socket.bytesAvailable() >= HeaderBytes) {
        break; // the answer came with the end of the connection
      }
      return Result::NoAnswer;
    }
  }
  const QByteArray reply = socket.read(HeaderBytes);
  // Answered says only that a number came; it may be the -1 for a frame over the server's limit.
  if (answer) {
    *answer = qint32(qFromLittleEndian<quint32>(reply.constData()));
  }
  return Result::Answered;
}

} // namespace LocalFrameClient
