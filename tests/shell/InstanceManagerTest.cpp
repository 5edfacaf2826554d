// The instance check between two starts: the hand-over text and its answer,
// texts kept until a receiver is bound, the take-over of a lock and socket
// left by a killed program, and hand-overs that are too long.
#include "shell/InstanceManager.h"

#include "shell/DesktopEndpoints.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Far beyond any wait of the claim, yet short of a test's time-out: shows the
// claim ends by itself, whatever the load of the machine.
constexpr qint64 NoHangMs = 30000;

class InstanceCheck : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(folder.isEmpty()); }

  // A later start's claim, made on another thread while this one serves
  // the first instance's socket.
  InstanceManager::Claim secondStart(const QStringList &arguments, QString *message,
                                     int waitMs = 3000) {
    auto later = std::async(std::launch::async, [&] {
      InstanceManager second(folder, QStringLiteral("zendrik-test"));
      return second.claim(arguments, message, waitMs);
    });
    while (later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return later.get();
  }

  PrivateHome home;
  QString folder = DesktopEndpoints::folder();
};

TEST_F(InstanceCheck, LaterStartHandsItsCommandLineOverAndEnds) {
  InstanceManager first(folder, QStringLiteral("zendrik-test"));
  QString message;
  ASSERT_EQ(first.claim({"/usr/bin/zendrik"}, &message), InstanceManager::Claim::First)
      << qPrintable(message);
  QStringList received;
  first.setReceiver([&](const QString &text) { received << text; });

  QElapsedTimer took;
  took.start();
  EXPECT_EQ(secondStart({"/opt/zendrik", "/p:/a b.nzb", "", "/pause"}, &message),
            InstanceManager::Claim::HandedOver)
      << qPrintable(message);
  EXPECT_LT(took.elapsed(), testWaitMs(NoHangMs));
  EXPECT_EQ(secondStart({"/opt/zendrik"}, &message), InstanceManager::Claim::HandedOver);
  EXPECT_EQ(received, QStringList({"/opt/zendrik|/p:/a b.nzb||/pause", "/opt/zendrik"}));
  EXPECT_EQ(first.InstanceReceivedText, "/opt/zendrik");
}

TEST_F(InstanceCheck, TextsBeforeTheReceiverAreKeptForIt) {
  InstanceManager first(folder, QStringLiteral("zendrik-test"));
  QString message;
  ASSERT_EQ(first.claim({"zendrik"}, &message), InstanceManager::Claim::First);
  ASSERT_EQ(secondStart({"zendrik", "/connect"}, &message), InstanceManager::Claim::HandedOver);
  QStringList received;
  first.setReceiver([&](const QString &text) { received << text; });
  EXPECT_EQ(received, QStringList({"zendrik|/connect"}));
}

TEST_F(InstanceCheck, LockAndSocketOfAKilledProgramAreTakenOver) {
  // What a program killed with SIGKILL leaves: a lock file naming a process
  // that is gone, and its socket file with nobody listening.
  const QString lock = DesktopEndpoints::instanceLock(folder, QStringLiteral("zendrik-test"));
  const QString socket = DesktopEndpoints::instanceSocket(folder, QStringLiteral("zendrik-test"));
  {
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("999999\nzendrik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  {
    // Bound, then closed without removing its file, as a killed program does.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socket));
  }
  InstanceManager next(folder, QStringLiteral("zendrik-test"));
  QString message;
  QElapsedTimer took;
  took.start();
  ASSERT_EQ(next.claim({"zendrik"}, &message, 3000), InstanceManager::Claim::First)
      << qPrintable(message);
  EXPECT_LT(took.elapsed(), testWaitMs(NoHangMs));
  EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
  QStringList received;
  next.setReceiver([&](const QString &text) { received << text; });
  EXPECT_EQ(secondStart({"zendrik", "/pause"}, &message), InstanceManager::Claim::HandedOver);
  EXPECT_EQ(received, QStringList({"zendrik|/pause"}));
}

TEST_F(InstanceCheck, TooLongCommandLineIsRefusedWithAMessage) {
  InstanceManager first(folder, QStringLiteral("zendrik-test"));
  QString message;
  ASSERT_EQ(first.claim({"zendrik"}, &message), InstanceManager::Claim::First);
  QStringList received;
  first.setReceiver([&](const QString &text) { received << text; });
  const QString huge(int(InstanceManager::MaxHandOverBytes), QLatin1Char('x'));
  EXPECT_EQ(secondStart({"zendrik", huge}, &message), InstanceManager::Claim::Failed);
  EXPECT_TRUE(message.contains("too long")) << qPrintable(message);
  EXPECT_TRUE(received.isEmpty());
}

TEST_F(InstanceCheck, HolderThatNeverAnswersEndsTheLaterStartInTime) {
  InstanceManager first(folder, QStringLiteral("zendrik-test"));
  QString message;
  ASSERT_EQ(first.claim({"zendrik"}, &message), InstanceManager::Claim::First);
  // Nobody serves the socket: this thread does not run its events.
  InstanceManager second(folder, QStringLiteral("zendrik-test"));
  QElapsedTimer took;
  took.start();
  EXPECT_EQ(second.claim({"zendrik", "/pause"}, &message, 800), InstanceManager::Claim::Failed);
  EXPECT_LT(took.elapsed(), testWaitMs(NoHangMs));
  EXPECT_FALSE(message.isEmpty());
}

} // namespace
