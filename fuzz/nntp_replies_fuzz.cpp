// The NNTP client's reply handling against a peer on loopback that sends the
// input (in pieces of the input's choice) and then closes: the client runs a
// worker's requests one after another while it is ready. Every request ends
// once, also when the peer closed (a connection closed before its first
// request reports its connect once more, as failed), the lines handed on hold
// no line end, and the multi-line data is whole CR LF lines.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/nntp/TNntpCli.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace {

QTcpServer &peer() {
  static QTcpServer *server = [] {
    fuzz::ensureApplication();
    auto *s = new QTcpServer;
    fuzz::check(s->listen(QHostAddress::LocalHost), "the loopback peer cannot listen");
    return s;
  }();
  return *server;
}

// Writes the reply bytes in pieces, one per turn of the event loop, then closes.
void serve(QTcpSocket *socket, const QByteArray &bytes, qsizetype piece, qsizetype at = 0) {
  if (at >= bytes.size()) {
    socket->disconnectFromHost();
    return;
  }
  socket->write(bytes.mid(at, piece));
  QTimer::singleShot(0, socket, [=] { serve(socket, bytes, piece, at + piece); });
}

void checkStream(const QByteArray &stream) {
  for (qsizetype i = stream.indexOf('\n'); i >= 0; i = stream.indexOf('\n', i + 1)) {
    fuzz::check(i > 0 && stream[i - 1] == '\r', "multi-line data with a bare LF");
  }
  fuzz::check(stream.isEmpty() || stream.endsWith("\r\n"), "multi-line data ends inside a line");
}

} // namespace

ZENDRIK_FUZZ_TARGET(nntp_replies) {
  QTcpServer &server = peer();
  fuzz::InputReader in(data, size);
  const qsizetype piece = 1 + in.byte() * 8;
  const uint8_t options = in.byte();
  const QByteArray replies = in.rest();

  TNntpCli client;
  client.Host = QStringLiteral("127.0.0.1");
  client.Port = QString::number(server.serverPort());
  if (options & 1) {
    client.UserName = QStringLiteral("user");
    client.PassWord = QStringLiteral("secret");
  }
  if (options & 2) {
    client.setReplyLimit(1 + (options >> 2) * 64);
  }
  client.LineLimit = options & 0x80 ? 80 : 65536;

  QEventLoop loop;
  std::unique_ptr<QTcpSocket> accepted;
  QObject::connect(&server, &QTcpServer::newConnection, &loop, [&] {
    accepted.reset(server.nextPendingConnection());
    serve(accepted.get(), replies, piece);
  });
  client.OnMessageLine = [](QByteArrayView line) {
    fuzz::check(!line.contains('\n'), "a reply line holds a line end");
  };

  QByteArray stream;
  using R = TNntpRequest;
  const std::pair<R, std::function<void()>> requests[] = {
      {R::nntpConnect, [&] { client.Connect(); }},
      {R::nntpAuthenticate, [&] { client.Authenticate(); }},
      {R::nntpGroup, [&] { client.Group(QStringLiteral("alt.binaries.test")); }},
      {R::nntpBodyByID, [&] { client.BodyByID(QStringLiteral("<part1@test>"), &stream); }},
      {R::nntpXOver, [&] { client.XOver(QStringLiteral("1-100"), &stream); }},
      {R::nntpHeadByID, [&] { client.HeadByID(QStringLiteral("<part2@test>"), &stream); }},
      {R::nntpArticleByID, [&] { client.ArticleByID(QStringLiteral("<part3@test>"), &stream); }},
      {R::nntpList, [&] { client.List(&stream); }},
      {R::nntpXPAT,
       [&] {
         client.XPAT(&stream, QStringLiteral("Subject"), QStringLiteral("1-"),
                     QStringLiteral("*x*"));
       }},
      {R::nntpQuit, [&] { client.Quit(); }},
  };
  size_t next = 0;
  std::optional<R> outstanding;
  bool connectedIdle = false; // connected, no request made since
  const auto sendNext = [&] {
    checkStream(stream);
    stream.clear();
    while (next < std::size(requests)) {
      try {
        outstanding = requests[next].first;
        requests[next++].second();
        connectedIdle = false;
        return;
      } catch (const NntpException &) {
        outstanding.reset(); // not ready: the request was not made
        if (client.State() == TNntpState::nntpNotConnected) {
          break;
        }
      }
    }
    loop.quit();
  };
  client.OnRequestDone = [&](R type, int error) {
    if (!outstanding && connectedIdle && type == R::nntpConnect && error != 0) {
      // The one report twice: a connection that closed before its first
      // request is reported as a failed connect (the worker waits to reconnect).
      connectedIdle = false;
      return;
    }
    fuzz::check(outstanding == type, "a request ended that was not made, or ended twice");
    // Success only on a reply that says so (a status of the 2xx class).
    fuzz::check(error != 0 || type == R::nntpQuit ||
                    (client.StatusCode() >= 200 && client.StatusCode() < 300),
                "a request reported successful on a reply that is no success");
    outstanding.reset();
    connectedIdle = type == R::nntpConnect && error == 0;
    QTimer::singleShot(0, &loop, sendNext);
  };
  QTimer::singleShot(0, &loop, sendNext);
  QTimer::singleShot(5000, &loop,
                     [] { fuzz::fail("a request does not end after the peer closed"); });
  loop.exec();
  fuzz::check(!outstanding, "a request never ended");
  client.Abort();
  return 0;
}
