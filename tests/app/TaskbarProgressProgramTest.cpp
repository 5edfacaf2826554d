// The task bar progress of the running program, as a dock or task manager
// receives it: the LauncherEntry Update signal on a session bus of the
// test's own. While a collection comes in from the loopback news server the
// progress shows its percent, rising; with "Enable progress on taskbar" off
// no progress is shown at all; a window back from its minimised state (the
// road of "To tray" without a tray) has the state sent again.
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "shell/LauncherEntry.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// One Update as received.
struct LauncherUpdate {
  bool progressVisible = false;
  double progress = 0;
};

class LauncherListener : public QObject {
  Q_OBJECT
public:
  QList<LauncherUpdate> received;
public slots:
  void update(const QDBusMessage &message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() != 2) {
      return;
    }
    QVariantMap properties;
    args.at(1).value<QDBusArgument>() >> properties;
    received << LauncherUpdate{properties.value(QStringLiteral("progress-visible")).toBool(),
                               properties.value(QStringLiteral("progress")).toDouble()};
  }
};

struct ProgressCase {
  const char *name;
  bool showProgress;
};

class TaskbarProgressProgram : public ProgramFixture,
                               public ::testing::WithParamInterface<ProgressCase> {
protected:
  ~TaskbarProgressProgram() override {
    if (m_daemon.state() != QProcess::NotRunning) {
      m_daemon.terminate();
      m_daemon.waitForFinished(testWaitMs(5000));
    }
  }

  // A session bus only this test uses, which the program takes as its own.
  QString startBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(testWaitMs(10000))) {
      return {};
    }
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
  }

  QProcess m_daemon;
};

TEST_P(TaskbarProgressProgram, FollowsTheDownloadAndTheSetting) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  const QString address = startBus();
  ASSERT_FALSE(address.isEmpty());
  QDBusConnection bus =
      QDBusConnection::connectToBus(address, QStringLiteral("listener ") + address);
  ASSERT_TRUE(bus.isConnected());
  LauncherListener listener;
  ASSERT_TRUE(bus.connect(QString(), QString::fromLatin1(LauncherEntry::ObjectPath),
                          QString::fromLatin1(LauncherEntry::Interface), QStringLiteral("Update"),
                          &listener, SLOT(update(QDBusMessage))));

  const std::vector<testsupport::GeneratedPosting> postings = {
      {51, 1'800'000, 150'000, "Taskbar.Sample.a.bin"},
      {52, 1'200'000, 150'000, "Taskbar.Sample.b.bin"}};
  NewsServerProcess server;
  for (const auto &p : postings) {
    server.addPosting(p);
  }
  server.addFault(QStringLiteral("slow rate=300000"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings(QByteArray("[UIMisc]\r\nShowProgressTaskbar=") +
                (GetParam().showProgress ? "1" : "0") +
                "\r\nPromptForName=0\r\nCleanupQueue=0\r\n");
  const QString nzb = home.filePath("Taskbar.Sample.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, postings));
  start();
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});
  QueueModel &queue = runtime->engine().queue();
  const auto done = [&] {
    // The posting has no PAR2 data: the question about it is answered Ignore.
    for (CollectionQuestionBox *box : window->findChildren<CollectionQuestionBox *>()) {
      if (box->isVisible()) {
        box->button(QMessageBox::Ignore)->click();
      }
    }
    for (const auto &p : postings) {
      QDirIterator it(downloads(), {QString::fromStdString(p.name)}, QDir::Files,
                      QDirIterator::Subdirectories);
      if (!it.hasNext() || QFileInfo(it.next()).size() != qint64(p.fileSize)) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(spinUntil(done, 60000))
      << queue.collectionCount() << " collections, " << listener.received.size() << " updates\n"
      << qPrintable(todaysLog());
  QTest::qWait(1500); // the second after the last byte
  QCoreApplication::processEvents();

  QList<double> shown;
  for (const LauncherUpdate &u : std::as_const(listener.received)) {
    if (u.progressVisible) {
      shown << u.progress;
    }
  }
  EXPECT_FALSE(listener.received.isEmpty()) << "the count goes out whatever the setting";
  if (GetParam().showProgress) {
    ASSERT_GE(shown.size(), 2) << "updates received: " << listener.received.size();
    for (qsizetype i = 1; i < shown.size(); ++i) {
      EXPECT_GE(shown[i], shown[i - 1]) << "the percent of the collection only rises";
    }
    EXPECT_GT(shown.last(), 0.0);
    EXPECT_LE(shown.last(), 1.0);
    EXPECT_FALSE(listener.received.last().progressVisible) << "hidden when the collection is in";
  } else {
    EXPECT_TRUE(shown.isEmpty()) << shown.size() << " updates with progress";
  }

  // Back from the minimised state: the state is sent again.
  const qsizetype before = listener.received.size();
  window->MinimizeToTray(true);
  QCoreApplication::processEvents();
  window->trayiconDblClick();
  EXPECT_TRUE(spinUntil([&] { return listener.received.size() > before; }, 5000));
  runtime->terminate();
}

INSTANTIATE_TEST_SUITE_P(Program, TaskbarProgressProgram,
                         ::testing::Values(ProgressCase{"ProgressOn", true},
                                           ProgressCase{"ProgressOff", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "TaskbarProgressProgramTest.moc"
