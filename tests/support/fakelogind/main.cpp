// zendrik_fakelogind BUS-ADDRESS [REFUSED-METHOD...]
//
// Owns org.freedesktop.login1 on the given (private) bus and answers the
// manager's PowerOff, Hibernate, Suspend and Inhibit: each call is printed
// as "<method> <interactive>" ("Inhibit <what> <mode>") on standard output;
// a method named on the command line is refused with
// org.freedesktop.login1.NotAllowed, one named "silent:<method>" is never
// answered. An inhibitor's descriptor is the read end of a pipe it keeps. A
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

#include <unistd.h>

namespace {

class Manager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  explicit Manager(QStringList refused) : m_refused(std::move(refused)) {}

public slots:
  void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff"), interactive); }
  void Hibernate(bool interactive) { answer(QStringLiteral("Hibernate"), interactive); }
  void Suspend(bool interactive) { answer(QStringLiteral("Suspend"), interactive); }
  QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                  const QString &mode) {
    (void)who;
    (void)why;
    answer(QStringLiteral("Inhibit"), what + QLatin1Char(' ') + mode);
    int ends[2];
    if (::pipe(ends) != 0) {
      return {};
    }
    m_held.append(ends[1]); // the block lasts while the caller holds ends[0]
    QDBusUnixFileDescriptor held(ends[0]);
    ::close(ends[0]);
    return held;
  }

private:
  void answer(const QString &method, bool interactive) {
    answer(method, QString::fromLatin1(interactive ? "true" : "false"));
  }
  void answer(const QString &method, const QString &arguments) {
    QTextStream out(stdout);
    out << method << ' ' << arguments << Qt::endl;
    if (m_refused.contains(QStringLiteral("silent:") + method)) {
      setDelayedReply(true); // and no reply ever follows
    } else if (m_refused.contains(method)) {
      sendErrorReply(QStringLiteral("org.freedesktop.login1.NotAllowed"),
                     QStringLiteral("Operation not allowed by the test"));
    }
  }

  QStringList m_refused;
  QList<int> m_held;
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
