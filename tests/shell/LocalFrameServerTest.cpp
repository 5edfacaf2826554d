// A frame handler that runs a nested event loop: it may take longer than the
// frame time-out, and the sender may go away meanwhile; the answer still
// arrives in the first case, and the server goes on serving in the second.
#include "shell/LocalFrameServer.h"

#include "shell/DesktopEndpoints.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <future>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for ms, as a handler that waits for threads does.
void nestedLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class SlowHandler : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder.isEmpty());
    server.setFrameTimeout(100);
    server.setHandler([this](const QByteArray &frame) {
      frames << frame;
      nestedLoop(handlerMs);
      return qint32(frame.size());
    });
    ASSERT_TRUE(server.listen(path()));
  }

  QString path() const { return folder + QStringLiteral("/frames-test"); }

  LocalFrameClient::Result send(const QByteArray &frame, qint32 *answer) {
    auto sent = std::async(std::launch::async,
                           [&] { return LocalFrameClient::send(path(), frame, 10000, answer); });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return sent.get();
  }

  PrivateHome home;
  QString folder = DesktopEndpoints::folder();
  LocalFrameServer server{QStringLiteral("test frame"), 64};
  QList<QByteArray> frames;
  int handlerMs = 600;
};

TEST_F(SlowHandler, HandlerLongerThanTheFrameTimeoutIsStillAnswered) {
  qint32 answer = 0;
  ASSERT_EQ(send("abc", &answer), LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, 3);
  // The connection still serves the next frame.
  handlerMs = 0;
  ASSERT_EQ(send("abcd", &answer), LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, 4);
}

TEST_F(SlowHandler, SenderThatLeavesWhileTheHandlerRunsEndsQuietly) {
  {
    QLocalSocket socket;
    socket.connectToServer(path());
    ASSERT_TRUE(socket.waitForConnected(testWaitMs(5000)));
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(2, bytes.data());
    // Two frames at once: the second waits for the first's answer.
    socket.write(bytes + "xy" + bytes + "zw");
    socket.flush();
    while (frames.isEmpty()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    socket.abort(); // gone while the handler's loop runs
  }
  QEventLoop settle;
  QTimer::singleShot(1500, &settle, &QEventLoop::quit);
  settle.exec();
  ASSERT_FALSE(frames.isEmpty());
  EXPECT_EQ(frames.first(), "xy"); // frames sent before it left may still be served
  handlerMs = 0;
  qint32 answer = 0;
  ASSERT_EQ(send("later", &answer), LocalFrameClient::Result::Answered);
  EXPECT_EQ(answer, 5);
}

} // namespace
