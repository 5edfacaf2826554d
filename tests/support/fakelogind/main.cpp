// zendrik_fakelogind BUS-ADDRESS [REFUSED-METHOD...]
//
// Owns org.freedesktop.login1 on the given (private) bus and answers the
// manager's PowerOff, Hibernate, Suspend and Inhibit: each call is printed
// as "<method> <interactive>" ("Inhibit <what> <mode>") on standard output;
// a method named on the command line is refused with
// org.freedesktop.login1.NotAllowed, one named "silent:<method>" is never
// answered, one named "slow:<method>" is answered 300 ms late. An
// inhibitor's descriptor is the read end of a pipe it keeps; once the caller
// closed every copy of it, "Released <what> <mode>" is printed. A
// line "PrepareForShutdown" on standard input sends the manager's signal
// PrepareForShutdown(true). Prints "ready" once the name is owned. It never
// touches the machine.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace {

class Manager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  explicit Manager(QStringList refused) : m_refused(std::move(refused)) {
    connect(&m_watch, &QTimer::timeout, this, &Manager::reportReleases);
    m_watch.start(20);
  }

public slots:
  void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff"), interactive); }
  void Hibernate(bool interactive) { answer(QStringLiteral("Hibernate"), interactive); }
  void Suspend(bool interactive) { answer(QStringLiteral("Suspend"), interactive); }
  QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                  const QString &mode) {
    (void)who;
    (void)why;
    const QString arguments = what + QLatin1Char(' ') + mode;
    if (!answer(QStringLiteral("Inhibit"), arguments)) {
      return {};
    }
    int ends[2];
    if (::pipe(ends) != 0) {
      return {};
    }
    m_held.append({ends[1], arguments}); // the block lasts while the caller holds ends[0]
    QDBusUnixFileDescriptor held(ends[0]);
    ::close(ends[0]);
    if (m_refused.contains(QStringLiteral("slow:Inhibit"))) {
      setDelayedReply(true);
      const QDBusMessage reply = message().createReply(QVariant::fromValue(held));
      QDBusConnection bus = connection();
      QTimer::singleShot(300, this, [reply, bus]() mutable { bus.send(reply); });
    }
    return held;
  }

private:
  struct Held {
    int fd; // the write end of the inhibitor's pipe
    QString arguments;
  };

  // A pipe's write end reports an error once no read end is left open.
  void reportReleases() {
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
      pollfd end{m_held[i].fd, POLLOUT, 0};
      if (::poll(&end, 1, 0) == 1 && (end.revents & (POLLERR | POLLHUP)) != 0) {
        QTextStream(stdout) << "Released " << m_held[i].arguments << Qt::endl;
        ::close(m_held[i].fd);
        m_held.removeAt(i);
      }
    }
  }

  void answer(const QString &method, bool interactive) {
    answer(method, QString::fromLatin1(interactive ? "true" : "false"));
  }
  // Prints the call; false when it is refused or never answered.
  bool answer(const QString &method, const QString &arguments) {
    QTextStream out(stdout);
    out << method << ' ' << arguments << Qt::endl;
    if (m_refused.contains(QStringLiteral("silent:") + method)) {
      setDelayedReply(true); // and no reply ever follows
      return false;
    }
    if (m_refused.contains(method)) {
      sendErrorReply(QStringLiteral("org.freedesktop.login1.NotAllowed"),
                     QStringLiteral("Operation not allowed by the test"));
      return false;
    }
    return true;
  }

  QStringList m_refused;
  QList<Held> m_held;
  QTimer m_watch;
};

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) {
    QTextStream(stderr) << "usage: zendrik_fakelogind BUS-ADDRESS [REFUSED-METHOD...]\n";
    return 2;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("fakelogind"));
  Manager manager(args.mid(2));
  if (!bus.isConnected() ||
      !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
    QTextStream(stderr) << "fakelogind: " << bus.lastError().message() << '\n';
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&bus, &input] {
    char line[256];
    const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    if (QByteArray(line, int(n)).contains("PrepareForShutdown")) {
      QDBusMessage signal = QDBusMessage::createSignal(
          QStringLiteral("/org/freedesktop/login1"),
          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"));
      signal << true;
      bus.send(signal);
    }
  });
  QTextStream(stdout) << "ready" << Qt::endl;
  return app.exec();
}

#include "main.moc"
