/*
 * Runs one NNTP connection on Qt's event loop. A request method checks its arguments and the
 * state, sends one command and returns; the reply arrives later through the socket's signals.
 * Received bytes gather in m_in and are cut into lines, which go to handleLine, stepping by
 * m_nextStep, or to handleMultiLine inside a block. Lines that need no change are tracked as a run
 * of pointers into m_in and appended to the caller's stream together, so a run must be flushed
 * before m_in moves. Request ends are posted through the event queue, and a speed limit pauses
 * parsing until a timer tick.
 */
#include "engine/nntp/TNntpCli.h"

#include "engine/nntp/NntpReadSizes.h"
#include "engine/nntp/PlainLines.h"
#include "engine/nntp/ProtocolText.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <climits>
#include <cstring>
#include <utility>

namespace {

// A CR or LF inside an argument would end the command early, and the server would read the rest as
// a second command.
bool hasLineBreak(const QString &s) {
  return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

int mapSocketError(QAbstractSocket::SocketError e) {
  switch (e) {
  case QAbstractSocket::ConnectionRefusedError:
    return nntperror::ConnectionRefused;
  case QAbstractSocket::RemoteHostClosedError:
    return nntperror::ConnectionClosed;
  case QAbstractSocket::HostNotFoundError:
    return nntperror::HostNotFound;
  case QAbstractSocket::SocketTimeoutError:
    return nntperror::Timeout;
  case QAbstractSocket::SslHandshakeFailedError:
  case QAbstractSocket::SslInternalError:
  case QAbstractSocket::SslInvalidUserDataError:
    return nntperror::TlsFailed;
  case QAbstractSocket::ProxyConnectionRefusedError:
  case QAbstractSocket::ProxyConnectionClosedError:
  case QAbstractSocket::ProxyConnectionTimeoutError:
  case QAbstractSocket::ProxyNotFoundError:
  case QAbstractSocket::ProxyProtocolError:
  case QAbstractSocket::ProxyAuthenticationRequiredError:
    return nntperror::ProxyFailed;
  default:
    // Qt's codes begin at -1 (UnknownSocketError), so the sum begins at SocketError itself:
    // NetworkError, 7, gives 10008.
    return nntperror::SocketError + int(e) + 1;
  }
}

// The codes that announce a block of lines after them (RFC 3977 and the
// commands before it). Such a reply is read to its end even when it does
// not answer the request, so that its lines are never taken for the answers
// to the next ones.
bool announcesLines(int code) {
  switch (code) {
  case 100: // HELP
  case 101: // CAPABILITIES
  case 215: // LIST and its kinds
  case 220: // ARTICLE
  case 221: // HEAD, XHDR, XPAT
  case 222: // BODY
  case 224: // OVER, XOVER
  case 225: // HDR
  case 230: // NEWNEWS
  case 231: // NEWGROUPS
    return true;
  default:
    return false;
  }
}

// The one code of a request's successful multi-line answer; 0: none.
int ownMultiLineCode(TNntpRequest type) {
  switch (type) {
  case TNntpRequest::nntpArticleByID:
  case TNntpRequest::nntpArticleByNumber:
    return 220;
  case TNntpRequest::nntpHeadByID:
  case TNntpRequest::nntpHeadByNumber:
  case TNntpRequest::nntpXHdr:
  case TNntpRequest::nntpXPAT:
    return 221;
  case TNntpRequest::nntpBodyByID:
  case TNntpRequest::nntpBodyByNumber:
    return 222;
  case TNntpRequest::nntpList:
  case TNntpRequest::nntpListNewsgroups:
  case TNntpRequest::nntpListOverViewFmt:
  case TNntpRequest::nntpListMotd:
    return 215;
  case TNntpRequest::nntpXOver:
    return 224;
  case TNntpRequest::nntpHelp:
    return 100;
  case TNntpRequest::nntpNewGroups:
    return 231;
  case TNntpRequest::nntpNewNews:
    return 230;
  // The requests sent here with Step::ArticleFirst all have a case above. A new one needs its own,
  // or its good answer would be taken for a foreign reply and fail.
  default:
    return 0;
  }
}

} // namespace

TNntpCli::TNntpCli(QObject *parent) : QObject(parent) {}

TNntpCli::~TNntpCli() {
  // No events from a dying client.
  OnRequestDone = nullptr;
  OnSessionClosed = nullptr;
  OnStateChange = nullptr;
  if (m_socket) {
    // The signals are cut first: abort() can emit disconnected() at once, and its handler would
    // run in an object that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
  }
}

QTcpSocket *TNntpCli::CreateCtrlSocket() {
  return new QTcpSocket(this);
}

QTcpSocket *TSslNntpCli::CreateCtrlSocket() {
  // A plain connection reads straight from its socket (see openMode).
  if (!SslEnable())
    return new QTcpSocket(this);
  return new QSslSocket(this);
}

QIODevice::OpenMode TNntpCli::openMode() const {
  // A plain socket without a Qt proxy is opened unbuffered: reads go from
  // the kernel into m_in, without a copy through the socket's own buffer.
  if (m_socket && !qobject_cast<QSslSocket *>(m_socket.data()) &&
      !(m_socks.Enabled && m_socks.SocksLevel == TSocksSettings::Level::Socks5))
    return QIODevice::ReadWrite | QIODevice::Unbuffered;
  // TLS and Socks5 stay buffered, and so does a call made before the socket exists. SOCKS4 does
  // not count as a Qt proxy, since this class handles its reply itself.
  return QIODevice::ReadWrite;
}

void TNntpCli::ensureSocket() {
  // An existing socket is kept with its connections; connecting the signals a second time would
  // run every handler twice.
  if (m_socket)
    return;
  m_socket = CreateCtrlSocket();
  m_socket->setParent(this);
  connect(m_socket, &QTcpSocket::connected, this, &TNntpCli::onConnected);
  connect(m_socket, &QTcpSocket::readyRead, this, &TNntpCli::onReadyRead);
  connect(m_socket, &QTcpSocket::disconnected, this, &TNntpCli::onDisconnected);
  connect(m_socket, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError e) { onSocketError(mapSocketError(e)); });
  if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.data()))
    connect(ssl, &QSslSocket::encrypted, this, &TNntpCli::onEncrypted);
}

bool TNntpCli::isTcpConnected() const {
  return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// Accepts the two service names in any case or a number from 1 to 65535. Anything else, such as
// "70000" or an empty text, gives 0.
quint16 TNntpCli::portNumber() const {
  const QString p = Port.trimmed().toLower();
  if (p == QLatin1String("nntp"))
    return 119;
  if (p == QLatin1String("nntps"))
    return 563;
  bool ok = false;
  const uint v = p.toUInt(&ok);
  return ok && v > 0 && v < 65536 ? quint16(v) : 0;
}

void TNntpCli::StateChange(TNntpState s) {
  if (m_state == s)
    return;
  // Stored before the event, so that a handler asking for the state sees the new one.
  m_state = s;
  if (OnStateChange)
    OnStateChange();
}

void TNntpCli::postDone(TNntpRequest type, int errCode) {
  // Queued, so the handler runs after the parser has returned and may start the next request
  // without re-entering it. Qt drops the call if the client is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, type, errCode] {
        if (OnRequestDone)
          OnRequestDone(type, errCode);
      },
      Qt::QueuedConnection);
}

void TNntpCli::TriggerRequestDone(int errCode) {
  // The flag lets a request report its end once: the first error code wins, and later calls only
  // settle the step and the state. The state is already Ready when the posted event arrives.
  if (!m_requestDoneFlag) {
    postDone(m_requestType, errCode);
    m_requestDoneFlag = true;
  }
  m_nextStep = Step::None;
  StateChange(isTcpConnected() && m_phase == Phase::Open ? TNntpState::nntpReady
                                                         : TNntpState::nntpNotConnected);
}

// ---------------------------------------------------------------- requests

void TNntpCli::beginRequest(TNntpRequest type, const QByteArray &text, Step next,
                            const char *notReady) {
  // Tested before any field is written, so a refused call leaves the running request as it was.
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QString::fromLatin1(notReady));
  m_statusCode = 0;
  m_lastResponse.clear();
  m_requestType = type;
  m_requestDoneFlag = false;
  m_requestText = text;
  m_nextStep = next;
  m_foreignReply = false;
  // A limit set by the caller holds for one request: it is capped at HardReplyLimit and cleared
  // below, so the next request gets the hard limit unless a new one is set.
  m_activeReplyLimit = m_replyLimit > 0 ? std::min(m_replyLimit, HardReplyLimit) : HardReplyLimit;
  m_replyLimit = 0;
  StateChange(TNntpState::nntpWaitingResponse);
  SendRequest();
}

void TNntpCli::SendRequest() {
  m_firstReplyLine.clear();
  QByteArray line = m_requestText;
  line.append("\r\n");
  if (m_socket->write(line) < 0) {
    // A plain socket writes at once: a connection the peer reset shows here
    // before the read side reports it, and the reply will never come. The
    // request fails now (later, as every end is reported).
    const int generation = m_generation;
    const int error = mapSocketError(m_socket->error());
    QMetaObject::invokeMethod(
        this,
        [this, generation, error] {
          if (generation == m_generation && m_phase == Phase::Open &&
              m_state == TNntpState::nntpWaitingResponse)
            failAndClose(error);
        },
        Qt::QueuedConnection);
  }
  m_sentCount = (m_sentCount + qint32(line.size())) & CounterMask;
}

void TNntpCli::Authenticate() {
  // The password is checked now although it is sent later, from handleLine after a 381 reply,
  // where no caller is left to catch an exception.
  if (hasLineBreak(UserName) || hasLineBreak(PassWord))
    throw NntpInvalidArgument(QStringLiteral("Invalid character in AUTHINFO"));
  beginRequest(TNntpRequest::nntpAuthenticate, "AUTHINFO USER " + UserName.toUtf8(), Step::AuthUser,
               "Not ready for AUTHINFO");
}

void TNntpCli::Group(const QString &name) {
  const QString g = name.trimmed();
  if (hasLineBreak(g))
    throw NntpInvalidArgument(QStringLiteral("Invalid character in group name"));
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QStringLiteral("Not ready for GROUP"));
  beginRequest(TNntpRequest::nntpGroup, "GROUP " + g.toUtf8(), Step::Group, "Not ready for GROUP");
}

void TNntpCli::articleRequest(TNntpRequest type, const char *word, const QString &id,
                              QByteArray *stream) {
  // The id comes without its angle brackets, which are added below: "a@b" with the word BODY sends
  // "BODY <a@b>".
  if (hasLineBreak(id) || id.contains(QLatin1Char('>')) || id.contains(QLatin1Char('<')))
    throw NntpInvalidArgument(QStringLiteral("Invalid message id"));
  // beginRequest tests the state as well, but by then the stream and article fields would be
  // overwritten, and a reply still running would go to the wrong stream.
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QStringLiteral("Not ready for ") + QLatin1String(word));
  // The stream belongs to the caller and must live until the request ends. It may be null; the
  // lines then reach the events alone.
  m_dataStream = stream;
  m_articleNumber = -1;
  m_articleId.clear();
  QByteArray text(word);
  text.append(" <").append(id.toUtf8()).append('>');
  const QByteArray notReady = "Not ready for " + QByteArray(word);
  beginRequest(type, text, Step::ArticleFirst, notReady.constData());
}

void TNntpCli::ArticleByID(const QString &id, QByteArray *stream) {
  articleRequest(TNntpRequest::nntpArticleByID, "ARTICLE", id, stream);
}

void TNntpCli::BodyByID(const QString &id, QByteArray *stream) {
  articleRequest(TNntpRequest::nntpBodyByID, "BODY", id, stream);
}

void TNntpCli::HeadByID(const QString &id, QByteArray *stream) {
  articleRequest(TNntpRequest::nntpHeadByID, "HEAD", id, stream);
}

void TNntpCli::List(QByteArray *stream) {
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QStringLiteral("Not ready for LIST"));
  m_dataStream = stream;
  // Despite its name, Step::ArticleFirst reads the status line of LIST, XOVER and XPAT too; the
  // request type tells it which code to expect.
  beginRequest(TNntpRequest::nntpList, "LIST", Step::ArticleFirst, "Not ready for LIST");
}

void TNntpCli::XOver(const QString &range, QByteArray *stream) {
  if (hasLineBreak(range))
    throw NntpInvalidArgument(QStringLiteral("Invalid XOVER range"));
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QStringLiteral("Not ready for XOVER"));
  m_dataStream = stream;
  beginRequest(TNntpRequest::nntpXOver, "XOVER " + range.toUtf8(), Step::ArticleFirst,
               "Not ready for XOVER");
}

void TNntpCli::XPAT(QByteArray *stream, const QString &header, const QString &range,
                    const QString &pattern) {
  if (hasLineBreak(header) || hasLineBreak(range) || hasLineBreak(pattern))
    throw NntpInvalidArgument(QStringLiteral("Invalid XPAT argument"));
  if (m_state != TNntpState::nntpReady)
    throw NntpException(QStringLiteral("Not ready for XPAT"));
  m_dataStream = stream;
  beginRequest(TNntpRequest::nntpXPAT,
               "XPAT " + header.toUtf8() + ' ' + range.toUtf8() + ' ' + pattern.toUtf8(),
               Step::ArticleFirst, "Not ready for XPAT");
}

void TNntpCli::Quit() {
  beginRequest(TNntpRequest::nntpQuit, "QUIT", Step::Quit, "Not ready for QUIT");
}

void TNntpCli::Abort() {
  // A request cut off here is reported as nntpAbort with error 0, not under its own type.
  m_requestType = TNntpRequest::nntpAbort;
  ++m_generation;
  m_phase = Phase::Idle;
  // Abort may be called from an event while processInput still walks through m_in. The buffer is
  // therefore left alone, and the flag tells processInput to drop it when the event returns.
  m_inputReset = true;
  m_runBegin = m_runEnd = nullptr;
  if (m_socket)
    m_socket->abort();
  // The goodbye is made up locally; QUIT is not sent and no reply is read.
  m_lastResponse = QStringLiteral("205 Closing connection - goodbye");
  m_statusCode = 205;
  // Cleared so that the abort is reported even when no request was running.
  m_requestDoneFlag = false;
  TriggerRequestDone(0);
  StateChange(TNntpState::nntpNotConnected);
}

// ---------------------------------------------------------------- receiving

void TNntpCli::onReadyRead() {
  if (!m_socket)
    return;
  // Once the proxy's answer has opened the phase, the same call goes on reading, because a
  // greeting may already be waiting behind it.
  if (m_phase == Phase::Socks4) {
    onSocks4Reply();
    if (m_phase != Phase::Open)
      return;
  }
  if (m_phase != Phase::Open)
    return;
  const bool unbuffered = m_socket->openMode() & QIODevice::Unbuffered;
  // The conditions are tested again after each block, since an event raised by processInput may
  // have paused, aborted or closed the connection.
  while (m_socket && !m_receivePaused && m_phase == Phase::Open) {
    const qint64 avail = m_socket->bytesAvailable();
    // Unbuffered, only a read tells that the peer closed.
    if (avail <= 0 && !unbuffered)
      break;
    // Keep only the unparsed tail, then read the block behind it.
    if (m_inPos > 0) {
      // The bytes may move here because processInput leaves no run behind: it flushes or drops the
      // run on each way out.
      const qsizetype rest = m_in.size() - m_inPos;
      if (rest > 0)
        std::memmove(m_in.data(), m_in.constData() + m_inPos, size_t(rest));
      m_in.resize(rest);
      m_inPos = 0;
    }
    const qsizetype old = m_in.size();
    // An unbuffered socket that shows 0 bytes is still asked for 64 KiB, and one with 1 MiB
    // waiting for 128 KiB.
    const qint64 want = std::clamp(avail, nntpread::MinReadChunk, nntpread::ReadChunk);
    // Room for a chunk behind a partial line, reserved once: growing by
    // resize would round the buffer up to twice the chunk.
    if (m_in.capacity() < old + want)
      m_in.reserve(std::max<qsizetype>(old + want, nntpread::ReadChunk + nntpread::MinReadChunk));
    m_in.resize(old + want);
    const qint64 got = m_socket->read(m_in.data() + old, want);
    // Cuts off the room that was not filled; a failed read (-1) leaves just the old partial line.
    m_in.resize(old + std::max<qint64>(got, 0));
    if (got < 0 && unbuffered && m_socket->state() == QAbstractSocket::UnconnectedState) {
      // The peer closed or the connection broke; an unbuffered socket
      // reports it only here, without a signal.
      if (!m_lastSocketError && m_socket->error() != QAbstractSocket::RemoteHostClosedError &&
          m_socket->error() != QAbstractSocket::UnknownSocketError)
        m_lastSocketError = mapSocketError(m_socket->error());
      sessionEnded();
      return;
    }
    if (got <= 0)
      break;
    processInput();
    if (OnRcvdData)
      OnRcvdData(got);
  }
}

// Gives back the read buffer of a connection at rest; the next read reserves it anew. While a
// reply is awaited or bytes are still unparsed it does nothing, as those bytes would be lost.
void TNntpCli::ReleaseIdleBuffers() {
  if (m_state == TNntpState::nntpWaitingResponse || m_inPos < m_in.size())
    return;
  m_in = QByteArray();
  m_inPos = 0;
}

void TNntpCli::processInput() {
  m_inputReset = false;
  const char *p = m_in.constData() + m_inPos;
  const char *end = m_in.constData() + m_in.size();
  // A pause takes effect between lines: the rest stays in m_in from m_inPos on, and
  // resumeReceiving parses it first.
  while (p < end && !m_receivePaused) {
    if (takePlainRun(p, end)) {
      if (m_inputReset) {
        resetInput();
        return;
      }
      continue;
    }
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    if (!nl) {
      // Without an LF the partial line waits for the next read. The limit keeps a peer that sends
      // no line end from growing the buffer without bound.
      if (end - p > LineLimit) {
        m_inPos = end - m_in.constData();
        failAndClose(nntperror::LineTooLong);
        return;
      }
      break;
    }
    const qint64 wire = nl - p + 1;
    if (m_bandwidthLimit > 0) {
      // The limiter counts whole lines with their line ends, so a period may run over its
      // allowance by one line; the excess stays in the count for the next tick.
      m_throttleCount += wire;
      if (m_throttleCount > m_throttleAllowance && !m_receivePaused) {
        m_receivePaused = true; // this line still goes through
        // With a buffered socket, the small buffer soon fills, Qt stops reading from the kernel,
        // and TCP slows the sender.
        m_socket->setReadBufferSize(nntpread::PausedReadBuffer);
      }
    }
    // Added in 64 bits and masked afterwards, so the sum itself cannot overflow.
    m_rcvdCount = qint32((qint64(m_rcvdCount) + wire) & CounterMask);
    const char *next = nl + 1;
    // A bare LF ends a line as well: "abc\r\n" and "abc\n" both hand on "abc", though they count
    // as 5 and 4 bytes.
    const char *lineEnd = (nl > p && nl[-1] == '\r') ? nl - 1 : nl;
    if (m_nextStep == Step::MultiLine && m_requestType != TNntpRequest::nntpAbort) {
      m_replyBytes += wire;
      ++m_replyLines;
      if (m_replyBytes > m_activeReplyLimit) {
        m_inPos = next - m_in.constData();
        failAndClose(nntperror::ReplyTooLarge);
        return;
      }
      handleMultiLine(p, lineEnd, next);
    } else {
      flushRun();
      handleLine(QByteArrayView(p, lineEnd - p));
    }
    if (m_inputReset) { // Abort or a close from inside an event
      resetInput();
      return;
    }
    p = next;
  }
  // The run points into m_in, whose bytes may move at the next read.
  flushRun();
  m_inPos = p - m_in.constData();
}

void TNntpCli::resetInput() {
  m_in.clear();
  m_inPos = 0;
  m_runBegin = m_runEnd = nullptr;
}

// Hands many plain lines to OnMessageRun in one call and moves p behind them. False means the line
// at p must go the slow way: the first EachLineFirst lines go singly, and a speed limit needs each
// line counted. The caller must test m_inputReset after a true result, since the event may abort.
bool TNntpCli::takePlainRun(const char *&p, const char *end) {
  if (!OnMessageRun || m_nextStep != Step::MultiLine || m_requestType == TNntpRequest::nntpAbort ||
      m_bandwidthLimit > 0 || m_replyLines < EachLineFirst)
    return false;
  const char *runEnd = PlainLinesEnd(p, end);
  const qint64 wire = runEnd - p;
  // A run that would pass the reply's limit goes line by line, so that the
  // reply fails at the line that passes it.
  if (wire == 0 || m_replyBytes + wire > m_activeReplyLimit)
    return false;
  m_replyBytes += wire;
  m_rcvdCount = qint32((qint64(m_rcvdCount) + wire) & CounterMask);
  if (m_dataStream) {
    // A block that starts where the run ends just extends it; otherwise the old run is written
    // first and a new one begins here.
    if (m_runEnd != p) {
      flushRun();
      m_runBegin = p;
    }
    m_runEnd = runEnd;
  }
  const char *begin = std::exchange(p, runEnd);
  OnMessageRun(QByteArrayView(begin, wire));
  return true;
}

void TNntpCli::flushRun() {
  if (m_runBegin && m_dataStream && m_runEnd > m_runBegin)
    m_dataStream->append(m_runBegin, m_runEnd - m_runBegin);
  m_runBegin = m_runEnd = nullptr;
}

void TNntpCli::handleMultiLine(const char *begin, const char *lineEnd, const char *next) {
  qsizetype len = lineEnd - begin;
  if (len == 1 && *begin == '.') {
    flushRun();
    endMultiLine();
    return;
  }
  if (m_foreignReply)
    return; // lines of an answer to some other request
  const char *data = begin;
  // A doubled dot is the sender's escape for a line that begins with a dot, so "..sig" is passed
  // on as ".sig" and a lone dot stays free to end the block.
  if (len > 1 && begin[0] == '.' && begin[1] == '.') {
    ++data;
    --len;
  }
  if (m_dataStream) {
    // A line that needs no change is copied later with its neighbours.
    if (data == begin && next - lineEnd == 2) {
      if (m_runEnd != begin) {
        flushRun();
        m_runBegin = begin;
      }
      m_runEnd = next;
    } else {
      // A stuffed line or one with a bare LF differs from the received bytes. The run before it
      // goes out first to keep the order, then the line with a proper CR LF.
      flushRun();
      m_dataStream->append(data, len).append("\r\n", 2);
    }
  }
  if (OnMessageLine)
    OnMessageLine(QByteArrayView(data, len));
}

void TNntpCli::endMultiLine() {
  if (!m_firstReplyLine.isEmpty()) {
    m_lastResponse = protocolText(m_firstReplyLine);
    m_firstReplyLine.clear();
  }
  if (m_foreignReply) {
    // The block was read to its end to keep requests and replies in step. The request fails with
    // the server's status, the connection stays open, and OnMessageEnd is left out as
    // OnMessageBegin was.
    m_foreignReply = false;
    TriggerRequestDone(replyError());
    return;
  }
  if (OnMessageEnd)
    OnMessageEnd();
  TriggerRequestDone(0);
}

// Reads the next number and leaves pos behind it, so calls in a row read successive fields.
// Without digits the result is 0. Large values stop at INT_MAX: "9999999999" grows past it at the
// tenth digit, further digits would be skipped, and 2147483647 is returned.
int TNntpCli::readNumber(QByteArrayView line, qsizetype &pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
    ++pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-'))
    negative = line[pos++] == '-';
  qint64 v = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    if (v <= INT_MAX)
      v = v * 10 + (line[pos] - '0');
    ++pos;
  }
  v = std::min<qint64>(v, INT_MAX);
  return int(negative ? -v : v);
}

void TNntpCli::handleLine(QByteArrayView line) {
  m_lastResponse = protocolText(line);
  if (m_requestType == TNntpRequest::nntpAbort)
    return;
  qsizetype pos = 0;
  if (m_state == TNntpState::nntpWaitingBanner) {
    const bool numeric = !line.isEmpty() && line[0] >= '0' && line[0] <= '9';
    m_statusCode = readNumber(line, pos);
    m_postingPermitted = m_statusCode == 200;
    // OnSessionConnected runs at once, before the connect's end is posted, and also for a greeting
    // that is refused just below.
    StateChange(TNntpState::nntpReady);
    if (OnSessionConnected)
      OnSessionConnected(0);
    if (!numeric || m_statusCode < 200 || m_statusCode >= 300) {
      // "400 service unavailable" and friends, a status that is no greeting
      // ("300 ..."), or a greeting that is no status line at all: the
      // connect failed.
      failAndClose(numeric && m_statusCode != 0 ? m_statusCode : nntperror::BadGreeting);
      return;
    }
    postDone(TNntpRequest::nntpConnect, 0);
    return;
  }
  // A line that no request waits for is dropped, though m_lastResponse keeps its text.
  if (m_state != TNntpState::nntpWaitingResponse)
    return;
  switch (m_nextStep) {
  case Step::None:
    StateChange(TNntpState::nntpReady);
    return;
  case Step::Group: {
    // "211 1234 3000 4233 misc.test" gives code 211, estimate 1234, first 3000, last 4233 and the
    // name misc.test. A refusal overwrites these fields too, so they hold good only after a
    // request that ended with 0.
    m_statusCode = readNumber(line, pos);
    m_articleEstimated = readNumber(line, pos);
    m_articleFirst = readNumber(line, pos);
    m_articleLast = readNumber(line, pos);
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    qsizetype e = pos;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t')
      ++e;
    m_groupName = protocolText(line.sliced(pos, e - pos));
    TriggerRequestDone(m_statusCode == 211 ? 0 : replyError());
    return;
  }
  case Step::Quit:
    m_statusCode = readNumber(line, pos);
    // Whatever the server answers to QUIT, the request counts as done.
    TriggerRequestDone(0);
    return;
  case Step::ArticleFirst: {
    m_statusCode = readNumber(line, pos);
    // Only the request's own code is its answer; any other fails it with
    // the server's line, after the lines it announces.
    const bool own = m_statusCode == ownMultiLineCode(m_requestType);
    if (!own && !announcesLines(m_statusCode)) {
      TriggerRequestDone(replyError());
      return;
    }
    m_foreignReply = !own;
    m_articleNumber = readNumber(line, pos);
    const qsizetype lt = line.indexOf('<', pos);
    if (lt >= 0) {
      // "222 0 <a@b>" gives number 0 and id a@b; if the closing bracket is missing, the rest of
      // the line is taken.
      const qsizetype gt = line.indexOf('>', lt + 1);
      m_articleId = protocolText(line.sliced(lt + 1, (gt < 0 ? line.size() : gt) - lt - 1));
    }
    m_nextStep = Step::MultiLine;
    // Copied, because line is a view into m_in and the block may need many more reads.
    m_firstReplyLine = line.toByteArray();
    m_replyBytes = 0;
    m_replyLines = 0;
    if (OnMessageBegin && !m_foreignReply)
      OnMessageBegin();
    return;
  }
  case Step::AuthUser:
    m_statusCode = readNumber(line, pos);
    // 381 asks for the password. The same request goes on with a second command, sent by
    // SendRequest directly since beginRequest would throw in the waiting state. A server content
    // with the name alone answers 281.
    if (m_statusCode == 381) {
      m_requestDoneFlag = false;
      m_requestText = "AUTHINFO PASS " + PassWord.toUtf8();
      m_nextStep = Step::AuthPass;
      SendRequest();
    } else {
      TriggerRequestDone(m_statusCode == 281 ? 0 : replyError());
    }
    return;
  case Step::AuthPass:
    m_statusCode = readNumber(line, pos);
    TriggerRequestDone(m_statusCode == 281 ? 0 : replyError());
    return;
  case Step::MultiLine:
    return; // handled by handleMultiLine
  }
}

void TNntpCli::failAndClose(int errCode) {
  // What arrived before the failure still reaches the stream, and the request's end is posted
  // before the abort, so it carries this code rather than that of a lost connection.
  flushRun();
  m_inputReset = true;
  TriggerRequestDone(errCode);
  m_lastSocketError = errCode;
  if (m_socket)
    m_socket->abort(); // disconnected() reports nothing further
  m_phase = Phase::Idle;
  StateChange(TNntpState::nntpNotConnected);
}

// ---------------------------------------------------------------- limiter

void TNntpCli::setBandwidthLimit(int v) {
  v = std::max(v, 0);
  // Without a limit the timer is not started again, so no tick would ever end the pause.
  if (v == 0 && m_receivePaused)
    resumeReceiving();
  // Slow limits get long periods, which keeps the allowance from shrinking to a few lines: 2048
  // bytes a second over 8 s, 4096 over 4 s and 8192 over 2 s each allow 16384 bytes.
  if (v <= 2048)
    m_throttlePeriod = 8000;
  else if (v <= 4096)
    m_throttlePeriod = 4000;
  else if (v <= 8192)
    m_throttlePeriod = 2000;
  else if (v <= 65536)
    m_throttlePeriod = 1000;
  else if (v <= 524288)
    m_throttlePeriod = 500;
  else
    m_throttlePeriod = 250;
  if (!m_throttleTimer) {
    m_throttleTimer = new QTimer(this);
    m_throttleTimer->setTimerType(Qt::PreciseTimer);
    connect(m_throttleTimer, &QTimer::timeout, this, &TNntpCli::throttleTick);
  }
  m_throttleTimer->stop();
  m_throttleTimer->setInterval(m_throttlePeriod);
  if (v != 0) {
    m_throttleTimer->start();
    m_throttleClock.start();
  }
  m_bandwidthLimit = v;
  m_throttleAllowance = qint64(v) * m_throttlePeriod / 1000;
}

void TNntpCli::throttleTick() {
  // Every period grants the bytes of the time that passed (a late tick
  // grants more, up to two periods), and a period that did not use its
  // grant (a gap between two requests) still counts: so the rate comes out
  // at the limit. What is left over is not saved up for a later burst.
  const qint64 elapsed = std::min<qint64>(m_throttleClock.restart(), 2 * m_throttlePeriod);
  const qint64 grant = qint64(m_bandwidthLimit) * elapsed / 1000;
  // With a limit of 100000 and a 500 ms period, a tick after 600 ms grants 60000: a count of 70000
  // falls to 10000, one of 52000 to 0.
  m_throttleCount = std::max<qint64>(0, m_throttleCount - grant);
  // Reading resumes even if the count is still above the allowance; the next line then passes and
  // pauses it again, so a long line cannot stall the connection.
  if (m_receivePaused)
    resumeReceiving();
}

void TNntpCli::resumeReceiving() {
  m_receivePaused = false;
  if (!m_socket || m_phase != Phase::Open)
    return;
  m_socket->setReadBufferSize(nntpread::BufferedReadLimit);
  // Lines already read go first, then the socket's backlog.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Tested again on delivery, since an abort or a new pause may have come after the call was
        // queued.
        if (m_receivePaused || m_phase != Phase::Open)
          return;
        processInput();
        // Called by hand because readyRead announces new data; bytes that arrived during the pause
        // might otherwise wait unread.
        onReadyRead();
      },
      Qt::QueuedConnection);
}
