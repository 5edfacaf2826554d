// The remote commands: the exact 5-byte frames, the answers 1337 / -1, what
// each command does, and garbled frames on the socket (too short, too long,
// never complete) answered or dropped with a log entry.
#include "shell/RemoteControl.h"

#include "foundation/Log.h"
#include "shell/DesktopEndpoints.h"
#include "shell/LocalFrameServer.h"
#include "support/LoggedTexts.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QtEndian>

#include <future>
#include <gtest/gtest.h>

namespace {

// Writes down each call as text, with 1 or 0 for a bool. clickConnect leaves isConnected alone, so
// the connection state is whatever the test has set.
struct RemoteControlledWindow : RemoteControlHost {
  bool isConnected = false;
  QStringList calls;
  bool blockFails = false;
  bool connected() const override { return isConnected; }
  void clickConnect(bool down) override { calls << QStringLiteral("connect %1").arg(down); }
  void setPause(bool down) override { calls << QStringLiteral("pause %1").arg(down); }
  void setScheduler(bool down) override { calls << QStringLiteral("scheduler %1").arg(down); }
  void setShutdown(bool down) override { calls << QStringLiteral("shutdown %1").arg(down); }
  bool fillStatusBlock(int block) override {
    calls << QStringLiteral("block %1").arg(block);
    return !blockFails;
  }
};

// The size is passed along because the zero byte belongs to the frame: built from the bare text,
// the array would end before it.
QByteArray bytes(const char *text, int size) {
  return QByteArray(text, size);
}

TEST(RemoteCommands, AnswersAndEffects) {
  struct TCase {
    QByteArray frame;
    bool connected;
    qint32 answer;
    const char *call; // "" none
  };
  // Letter case does not matter, but the length does. The fifth byte has to be zero, except after
  // MINF, where zero asks for block 1 and the digit 2 for block 2. Refused frames answer -1 and
  // must not touch the host.
  const TCase cases[] = {
      {bytes("CONN\0", 5), false, 1337, "connect 1"},
      {bytes("conn\0", 5), false, 1337, "connect 1"},
      {bytes("CONN\0", 5), true, 1337, ""}, // already connected: nothing
      {bytes("DISC\0", 5), true, 1337, "connect 0"},
      {bytes("PAUS\0", 5), false, 1337, "pause 1"},
      {bytes("UnPa\0", 5), false, 1337, "pause 0"},
      {bytes("SCHE\0", 5), false, 1337, "scheduler 1"},
      {bytes("UNSC\0", 5), false, 1337, "scheduler 0"},
      {bytes("SHUT\0", 5), false, 1337, "shutdown 1"},
      {bytes("UNSH\0", 5), false, 1337, "shutdown 0"},
      {bytes("MINF\0", 5), false, 1337, "block 1"},
      {bytes("minf2", 5), false, 1337, "block 2"},
      {bytes("CONN", 4), false, -1, ""},     // no zero byte: 4 bytes
      {bytes("CONN\0\0", 6), false, -1, ""}, // 6 bytes
      {bytes("XXXX\0", 5), false, -1, ""},
      {bytes("CONNX", 5), false, -1, ""},
      {bytes("MIN\0\0", 5), false, -1, ""},
      {QByteArray(), false, -1, ""},
  };
  for (const TCase &c : cases) {
    // A fresh host for each case, so that calls holds the effect of this frame alone.
    RemoteControlledWindow host;
    host.isConnected = c.connected;
    EXPECT_EQ(RemoteCommandAnswer(c.frame, host), c.answer) << c.frame.toHex().constData();
    EXPECT_EQ(host.calls.join(','), QString::fromLatin1(c.call)) << c.frame.toHex().constData();
  }
}

TEST(RemoteCommands, StatusBlockThatCannotBeFilledIsAnsweredZero) {
  RemoteControlledWindow host;
  host.blockFails = true;
  // Zero sets a known command that failed apart from an unknown one, which gets -1.
  EXPECT_EQ(RemoteCommandAnswer(bytes("MINF2", 5), host), 0);
}

TEST(RemoteCommands, EachKnownCommandLogsItsDetailLine) {
  RemoteControlledWindow host;
  // The queue is shared by the whole process and may still hold lines of earlier tests.
  LogQueue.clear();
  RemoteCommandAnswer(bytes("UNSH\0", 5), host);
  RemoteCommandAnswer(bytes("CONN", 4), host);
  const QString logged = takeLogged();
  EXPECT_TRUE(logged.contains("MIRC dont shutdown command received")) << qPrintable(logged);
  EXPECT_TRUE(logged.contains("Remote command refused: 4 bytes, not 5")) << qPrintable(logged);
}

class RemoteSocket : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder.isEmpty());
    // Far below the 3000 ms the client waits, so that incomplete frames end quickly.
    remote.setFrameTimeout(300);
    QString error;
    ASSERT_TRUE(remote.listen(DesktopEndpoints::remoteSocket(folder), &error)) << qPrintable(error);
  }

  // One frame sent from another thread while this one serves the socket.
  LocalFrameClient::Result send(const QByteArray &frame, qint32 *answer) {
    // The client blocks until it has its answer, and the server answers from this thread's event
    // loop. Sending from here would leave each waiting for the other. The lambda refers to the
    // locals, which stay alive because get() is reached before the return.
    auto sent = std::async(std::launch::async, [&] {
      return LocalFrameClient::send(DesktopEndpoints::remoteSocket(folder), frame, 3000, answer);
    });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return sent.get();
  }

  // The order matters: the private home has to be in place before folder() works out the path, and
  // host has to exist before remote, which refers to it.
  PrivateHome home;
  QString folder = DesktopEndpoints::folder();
  RemoteControlledWindow host;
  RemoteControl remote{host};
};

TEST_F(RemoteSocket, FramesAreAnsweredInOrder) {
  qint32 answer = 0;
  ASSERT_EQ(send(bytes("PAUS\0", 5), &answer), LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, 1337);
  ASSERT_EQ(send(bytes("PAUS", 4), &answer), LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(host.calls, QStringList({"pause 1"}));
}

TEST_F(RemoteSocket, OverlongFrameIsRefusedAndTheConnectionClosed) {
  LogQueue.clear();
  qint32 answer = 0;
  // One byte over the limit: the sender still gets its -1 before the connection goes.
  ASSERT_EQ(send(QByteArray(int(RemoteControl::MaxFrameBytes) + 1, 'A'), &answer),
            LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, -1);
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_TRUE(takeLogged().contains("Refused a remote command because"));
}

TEST_F(RemoteSocket, FrameThatNeverCompletesIsDroppedWithoutHangingTheProgram) {
  LogQueue.clear();
  QLocalSocket socket;
  socket.connectToServer(DesktopEndpoints::remoteSocket(folder));
  ASSERT_TRUE(socket.waitForConnected(testWaitMs(2000)));
  QByteArray header(4, '\0');
  // A frame starts with its length as four bytes, lowest first; this one announces 5 and delivers
  // 2.
  qToLittleEndian<quint32>(5, header.data());
  socket.write(header + "CO"); // three bytes short, and nothing more comes
  socket.flush();
  // The server has to hang up by itself after its 300 ms; the 5 s are merely the limit for a
  // failing test.
  spinUntil([&] { return socket.state() != QLocalSocket::ConnectedState; }, 5000);
  EXPECT_NE(socket.state(), QLocalSocket::ConnectedState);
  EXPECT_TRUE(host.calls.isEmpty());
  EXPECT_TRUE(takeLogged().contains("did not arrive complete in time"));
}

} // namespace
