/*
 * Takes a client from not connected to an open NNTP session and reports how that session ends.
 * Connect clears what the last session left and chooses a route: a direct connection or SOCKS 4
 * after a local name lookup, or SOCKS 4a or 5, where the proxy gets the name itself. The handlers
 * then move m_phase from Lookup through TcpConnecting, Socks4 and Tls to Open, leaving out what
 * the route does not need; lookupDone, onConnected and onEncrypted ignore a call that arrives in
 * another phase. failConnect ends an attempt that never opened, sessionEnded a connection that
 * closed.
 */
#include "engine/nntp/NntpReadSizes.h"
#include "engine/nntp/TNntpCli.h"
#include "foundation/Socks4Handshake.h"
#include "foundation/TrustedCertificates.h"

#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

// Opening a connection: the name lookup, the SOCKS 4 or 5 proxy, TLS with
// its certificate check, the server's greeting; and the end of a session.

void TNntpCli::Connect() {
  if (m_state != TNntpState::nntpNotConnected)
    throw NntpException(QStringLiteral("Already connected"));
  m_statusCode = 0;
  m_lastResponse.clear();
  m_requestText.clear();
  m_requestType = TNntpRequest::nntpConnect;
  m_requestDoneFlag = false;
  m_nextStep = Step::None;
  m_articleNumber = m_articleFirst = m_articleLast = m_articleEstimated = -1;
  m_articleId.clear();
  m_in.clear();
  m_inPos = 0;
  m_runBegin = m_runEnd = nullptr;
  m_lastSocketError = 0;
  m_connectErrorText.clear();
  // Arms sessionEnded again, which reports one end per connection.
  m_closeReported = false;
  m_socksReply.clear();
  // A lookup still running for an earlier attempt carries the old number, and lookupDone drops its
  // answer.
  ++m_generation;
  // Kept apart from the address in use: the certificate is checked against this name even when the
  // socket connects to a numeric address or to a proxy.
  m_connectName = Host.trimmed();

  if (m_socket && m_sslEnable != bool(qobject_cast<QSslSocket *>(m_socket.data()))) {
    // TLS was switched since the last connection: a socket of the other kind.
    m_socket->disconnect(this);
    // The signals to this object are cut first, so closing the old socket cannot run the handlers
    // in the middle of the new attempt.
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
  }
  ensureSocket();
  m_socket->abort();
  m_socket->setReadBufferSize(nntpread::BufferedReadLimit);
  // Clears the SOCKS 5 proxy a reused socket may keep from the last attempt, and keeps an
  // application-wide proxy from being applied.
  m_socket->setProxy(QNetworkProxy::NoProxy);
  // The state leaves nntpNotConnected before a check below can fail; a second Connect raises until
  // failConnect or sessionEnded sets it back.
  StateChange(TNntpState::nntpDnsLookup);

  auto *ssl = qobject_cast<QSslSocket *>(m_socket.data());
  if (m_sslEnable) {
    // TLS was asked for but the socket cannot speak it. Without this stop connectTo would open a
    // plain connection instead.
    if (!ssl) {
      failConnect(nntperror::TlsFailed);
      return;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = TrustedCertificates();
    if (!m_caFile.isEmpty())
      cas += QSslCertificate::fromPath(m_caFile, QSsl::Pem);
    conf.setCaCertificates(cas);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl->setSslConfiguration(conf);
    // Needed for SOCKS 4 and 4a: there the socket is connected to the proxy, and
    // startClientEncryption takes no name of its own.
    ssl->setPeerVerifyName(m_connectName);
  }
  if (portNumber() == 0 || m_connectName.isEmpty()) {
    failConnect(nntperror::HostNotFound);
    return;
  }

  if (m_socks.Enabled && m_socks.SocksLevel == TSocksSettings::Level::Socks5) {
    // Qt's SOCKS 5 client; the proxy resolves the name.
    m_socket->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, m_socks.Address, m_socks.Port,
                                     m_socks.Auth ? m_socks.UserName : QString(),
                                     m_socks.Auth ? m_socks.Password : QString()));
    StateChange(TNntpState::nntpWaitingBanner);
    connectTo(m_connectName, portNumber());
    return;
  }
  // The proxy resolves the name, so there is no lookup; onConnected builds the request once the
  // proxy has accepted the connection.
  if (m_socks.Enabled && m_socks.SocksLevel == TSocksSettings::Level::Socks4a) {
    StateChange(TNntpState::nntpWaitingBanner);
    m_phase = Phase::TcpConnecting;
    m_socket->connectToHost(m_socks.Address, m_socks.Port, openMode());
    return;
  }
  m_phase = Phase::Lookup;
  const int generation = m_generation;
  QHostInfo::lookupHost(m_connectName, this, [this, generation](const QHostInfo &info) {
    lookupDone(generation, info.addresses(), info.error() == QHostInfo::NoError ? 0 : 1);
  });
}

void TNntpCli::lookupDone(int generation, const QList<QHostAddress> &addresses, int error) {
  if (generation != m_generation || m_phase != Phase::Lookup)
    return;
  // A lookup that succeeds with no addresses counts as a failure too, which makes first() below
  // valid.
  if (error || addresses.isEmpty()) {
    failConnect(nntperror::HostNotFound);
    return;
  }
  QHostAddress chosen = addresses.first();
  // SOCKS 4 is the one proxy level that gets here, as Connect returns earlier for 4a and 5.
  // Without an IPv4 address in the list the first address stays chosen.
  if (m_socks.Enabled) { // SOCKS 4 carries an IPv4 address
    for (const QHostAddress &a : addresses)
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        chosen = a;
        break;
      }
  }
  if (OnDNSLookupDone)
    OnDNSLookupDone(addresses, chosen);
  StateChange(TNntpState::nntpWaitingBanner);
  if (m_socks.Enabled) {
    // m_socksReply has two uses in turn: it holds the outgoing request until onConnected sends it,
    // then collects the bytes of the proxy's reply.
    m_socksReply = socks4::connectRequest(chosen, portNumber(), m_socks.UserName.toUtf8());
    if (m_socksReply.isEmpty()) {
      failConnect(nntperror::ProxyFailed);
      return;
    }
    m_phase = Phase::TcpConnecting;
    m_socket->connectToHost(m_socks.Address, m_socks.Port, openMode());
    return;
  }
  connectTo(chosen.toString(), portNumber());
}

void TNntpCli::connectTo(const QString &hostOrAddress, quint16 port) {
  m_phase = Phase::TcpConnecting;
  auto *ssl = qobject_cast<QSslSocket *>(m_socket.data());
  if (m_sslEnable && ssl)
    ssl->connectToHostEncrypted(hostOrAddress, port, m_connectName);
  else
    m_socket->connectToHost(hostOrAddress, port, openMode());
}

// Runs when the TCP connection stands. With SOCKS 4 or 4a that is the connection to the proxy, so
// the request goes out now and the session waits for onSocks4Reply; with SOCKS 5 Qt has already
// finished the proxy's part.
void TNntpCli::onConnected() {
  if (m_phase != Phase::TcpConnecting)
    return;
  // Large bodies: no delayed-ACK stalls, room for a fast sender.
  m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            nntpread::SocketReceiveBuffer);
  if (m_socks.Enabled && m_socks.SocksLevel != TSocksSettings::Level::Socks5) {
    QByteArray request = m_socksReply; // SOCKS 4: built after the lookup
    if (m_socks.SocksLevel == TSocksSettings::Level::Socks4a)
      request = socks4::connectRequest4a(m_connectName, portNumber(), m_socks.UserName.toUtf8());
    if (request.isEmpty()) {
      failConnect(nntperror::ProxyFailed);
      return;
    }
    // Must be empty before the reply arrives, because onSocks4Reply works out from its size how
    // many bytes are still to come.
    m_socksReply.clear();
    m_phase = Phase::Socks4;
    m_socket->write(request);
    return;
  }
  if (m_sslEnable)
    m_phase = Phase::Tls; // connectToHostEncrypted goes on with the handshake
  else
    startSession();
}

// Collects the fixed-size reply, which may come in pieces, and goes on to TLS or the session once
// it is complete.
void TNntpCli::onSocks4Reply() {
  char reply[socks4::ReplySize];
  // Reads no further than the end of the reply. Bytes behind it belong to the server, the greeting
  // for example, and stay in the socket for startSession or the TLS handshake.
  const qint64 got = m_socket->read(reply, socks4::ReplySize - m_socksReply.size());
  if (got < 0 && m_socket->state() == QAbstractSocket::UnconnectedState) {
    // An unbuffered socket tells only here that the proxy hung up.
    m_connectErrorText = proxyName() + QStringLiteral(" closed the connection before its reply");
    failConnect(nntperror::ProxyFailed);
    return;
  }
  m_socksReply.append(reply, std::max<qint64>(got, 0));
  if (m_socksReply.size() < socks4::ReplySize)
    return;
  // 90 is the one code taken as a grant; any other ends the attempt with its refusal text.
  if (const int code = socks4::replyCode(m_socksReply); code != 90) {
    m_connectErrorText =
        proxyName() + QStringLiteral(" refused the connection: ") + socks4::refusalText(code);
    failConnect(nntperror::ProxyFailed);
    return;
  }
  if (m_sslEnable) {
    m_phase = Phase::Tls;
    static_cast<QSslSocket *>(m_socket.data())->startClientEncryption();
  } else {
    startSession();
  }
}

void TNntpCli::onEncrypted() {
  if (m_phase == Phase::Tls)
    startSession();
}

void TNntpCli::startSession() {
  m_phase = Phase::Open;
  m_closeReported = false;
  m_throttleCount = 0;
  if (!m_throttleTimer) {
    m_throttleTimer = new QTimer(this);
    m_throttleTimer->setTimerType(Qt::PreciseTimer);
    connect(m_throttleTimer, &QTimer::timeout, this, &TNntpCli::throttleTick);
  }
  m_throttleTimer->start(m_throttlePeriod);
  m_throttleClock.start();
  // Bytes allowed per timer period: 3000000 bytes per second over 1000 ms gives 3000000. The
  // product before the division is 3000000000, too large for a 32-bit int, hence the qint64.
  m_throttleAllowance = qint64(m_bandwidthLimit) * m_throttlePeriod / 1000;
  m_receivePaused = false;
  m_socket->setReadBufferSize(nntpread::BufferedReadLimit);
  // Bytes that arrived together with the proxy's reply may bring no further signal, so they are
  // parsed now; otherwise the greeting could wait unread.
  if (m_socket->bytesAvailable() > 0)
    onReadyRead();
}

// Ends an attempt in any phase before Open. The new generation drops a running lookup, and the
// signals are cut before the abort so that it cannot lead back into the handlers. Callers set
// m_connectErrorText beforehand, since the socket that knows the reason is gone afterwards.
void TNntpCli::failConnect(int errCode) {
  ++m_generation;
  m_phase = Phase::Idle;
  m_statusCode = 0;
  if (m_socket) {
    m_socket->disconnect(this, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr; // a fresh socket for the next attempt
  }
  TriggerRequestDone(errCode);
  StateChange(TNntpState::nntpNotConnected);
}

void TNntpCli::onSocketError(int error) {
  m_lastSocketError = error;
  if (m_phase == Phase::Lookup || m_phase == Phase::TcpConnecting || m_phase == Phase::Socks4 ||
      m_phase == Phase::Tls) {
    if (m_requestType != TNntpRequest::nntpAbort) {
      // Both texts are read from the socket, so they must be made before failConnect gives it up.
      // A text already set is kept.
      if (error == nntperror::TlsFailed)
        describeTlsFailure();
      else if (m_socks.Enabled && m_phase != Phase::Tls && m_connectErrorText.isEmpty() && m_socket)
        // Also the refusals of a SOCKS 5 proxy, whose reply Qt's client
        // turns into this text.
        m_connectErrorText = proxyName() + QStringLiteral(": ") + m_socket->errorString();
      failConnect(error);
    }
  }
  // An open connection ends through disconnected().
}

QString TNntpCli::proxyName() const {
  const char *level = m_socks.SocksLevel == TSocksSettings::Level::Socks5    ? "5"
                      : m_socks.SocksLevel == TSocksSettings::Level::Socks4a ? "4a"
                                                                             : "4";
  return QStringLiteral("SOCKS %1 proxy %2:%3")
      .arg(QLatin1String(level), m_socks.Address)
      .arg(m_socks.Port);
}

// Builds the reason for a failed handshake. Certificate errors give each distinct message once,
// with the common name from the first certificate that has one: TLS certificate of host:563
// refused (issued to "name"): first reason; second reason. With no certificate errors the socket's
// own error text is used.
void TNntpCli::describeTlsFailure() {
  auto *ssl = qobject_cast<QSslSocket *>(m_socket.data());
  if (!ssl)
    return;
  const QString peer = m_connectName + QLatin1Char(':') + QString::number(portNumber());
  QStringList reasons;
  QString subject;
  for (const QSslError &e : ssl->sslHandshakeErrors()) {
    if (!reasons.contains(e.errorString()))
      reasons << e.errorString();
    if (subject.isEmpty() && !e.certificate().isNull())
      subject = e.certificate().subjectInfo(QSslCertificate::CommonName).join(QLatin1Char(','));
  }
  if (reasons.isEmpty()) {
    m_connectErrorText = QStringLiteral("TLS handshake with ") + peer +
                         QStringLiteral(" failed: ") + ssl->errorString();
    return;
  }
  m_connectErrorText = QStringLiteral("TLS certificate of ") + peer + QStringLiteral(" refused");
  if (!subject.isEmpty())
    m_connectErrorText += QStringLiteral(" (issued to \"") + subject + QStringLiteral("\")");
  m_connectErrorText += QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
}

void TNntpCli::onDisconnected() {
  if (m_phase == Phase::Open && m_requestType != TNntpRequest::nntpAbort) {
    // What arrived before the close still counts (a last reply line).
    m_receivePaused = false;
    onReadyRead();
    if (m_phase != Phase::Open)
      return; // the read saw the end and reported it
  }
  sessionEnded();
}

void TNntpCli::sessionEnded() {
  if (m_closeReported)
    return;
  // Set before the callbacks, so that a second call made from one of them returns at once.
  m_closeReported = true;
  // A plain close leaves no socket error, and the request must not end with 0, which means
  // success.
  const int err = m_lastSocketError ? m_lastSocketError : nntperror::ConnectionClosed;
  m_phase = Phase::Idle;
  if (m_requestType != TNntpRequest::nntpAbort)
    TriggerRequestDone(err);
  if (OnSessionClosed)
    OnSessionClosed(err);
  if (m_throttleTimer && m_throttleTimer->isActive()) {
    m_throttleTimer->stop();
    m_receivePaused = true;
  }
  StateChange(TNntpState::nntpNotConnected);
}
