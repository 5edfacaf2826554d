/*
 * Decides whether this start becomes the running program or passes its command line to the one
 * that is. A claim alternates between trying the lock and sending to the holder's socket until one
 * works or time runs out. The winner keeps the lock and a server as members, and what the server
 * receives goes to the receiver or waits in a list.
 */
#include "shell/InstanceManager.h"

#include "foundation/Log.h"
#include "shell/DesktopEndpoints.h"
#include "shell/LocalFrameServer.h"

#include <QDeadlineTimer>
#include <QThread>

InstanceManager::InstanceManager(QString folder, QString instance, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_instance(std::move(instance)) {}

InstanceManager::~InstanceManager() = default;

QString InstanceManager::handOverText(const QStringList &arguments) {
  return arguments.join(QLatin1Char('|'));
}

InstanceManager::Claim InstanceManager::claim(const QStringList &arguments, QString *message,
                                              int waitMs) {
  if (m_folder.isEmpty()) {
    *message = QStringLiteral("No private folder for the instance check: running without it.");
    return Claim::First;
  }
  m_lock = std::make_unique<HeldLockFile>(DesktopEndpoints::instanceLock(m_folder, m_instance));
  const QString socket = DesktopEndpoints::instanceSocket(m_folder, m_instance);
  const QByteArray text = handOverText(arguments).toUtf8();
  const QDeadlineTimer deadline(waitMs);
  bool spoke = false;
  while (true) {
    // Tried anew in each round, so a start that waited for an ending program can take its place.
    if (m_lock->tryLock()) {
      m_server = new LocalFrameServer(QStringLiteral("hand-over"), MaxHandOverBytes, this);
      m_server->setHandler([this](const QByteArray &bytes) { return receive(bytes); });
      QString error;
      if (!m_server->listen(socket, &error)) {
        *message = QStringLiteral("Later starts cannot hand over: ") + error;
      }
      return Claim::First;
    }
    // Checked only after the lock was refused: a first start may have a command line of any
    // length. 65536 bytes still pass.
    if (text.size() > MaxHandOverBytes) {
      *message = QStringLiteral("The command line is too long to hand over (%1 bytes, at most %2).")
                     .arg(text.size())
                     .arg(MaxHandOverBytes);
      return Claim::Failed;
    }
    qint32 answer = 0;
    // At least 1 ms is given even when the time is used up, and the deadline is looked at only
    // after the attempt.
    const auto result = LocalFrameClient::send(
        socket, text, int(qMax<qint64>(1, deadline.remainingTime())), &answer);
    if (result == LocalFrameClient::Result::Answered) {
      if (answer > 0) {
        return Claim::HandedOver;
      }
      *message = QStringLiteral("The running Zendrik refused the command line.");
      return Claim::Failed;
    }
    // Remembers across rounds that a holder was reached but stayed silent, which picks the timeout
    // message.
    spoke = spoke || result == LocalFrameClient::Result::NoAnswer;
    if (deadline.hasExpired()) {
      *message = spoke ? QStringLiteral("The running Zendrik did not answer in time.")
                       : QStringLiteral("Zendrik is starting or ending; try again.");
      return Claim::Failed;
    }
    QThread::msleep(50); // the holder is between its lock and its socket, or ending
  }
}

void InstanceManager::setReceiver(std::function<void(const QString &)> receiver) {
  m_receiver = std::move(receiver);
  // The list is emptied before the calls, so a text arriving during one is not lost or delivered
  // twice.
  const QStringList pending = std::exchange(m_pending, {});
  for (const QString &text : pending) {
    if (m_receiver) {
      m_receiver(text);
    }
  }
}

qint32 InstanceManager::receive(const QByteArray &bytes) {
  // Text ends at the first zero byte, if there is one.
  const qsizetype zero = bytes.indexOf('\0');
  InstanceReceivedText = QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
  if (m_receiver) {
    m_receiver(InstanceReceivedText);
  } else {
    m_pending.append(InstanceReceivedText);
  }
  // A positive answer is what claim() on the other side reads as handed over, also for a text that
  // is only kept so far.
  return 1;
}
