// zendrik_fakelogind BUS-ADDRESS [REFUSED-METHOD...]
//
// Owns org.freedesktop.login1 on the given (private) bus and answers the
// manager's PowerOff, Hibernate and Suspend: each call is printed as
// "<method> <interactive>" on standard output; a method named on the
// command line is refused with org.freedesktop.login1.NotAllowed, one named
// "silent:<method>" is never answered. Prints
// "ready" once the name is owned. It never touches the machine.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QTextStream>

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

private:
  void answer(const QString &method, bool interactive) {
    QTextStream out(stdout);
    out << method << ' ' << (interactive ? "true" : "false") << Qt::endl;
    if (m_refused.contains(QStringLiteral("silent:") + method)) {
      setDelayedReply(true); // and no reply ever follows
    } else if (m_refused.contains(method)) {
      sendErrorReply(QStringLiteral("org.freedesktop.login1.NotAllowed"),
                     QStringLiteral("Operation not allowed by the test"));
    }
  }

  QStringList m_refused;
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
  QTextStream(stdout) << "ready" << Qt::endl;
  return app.exec();
}

#include "main.moc"
