#pragma once

#include "engine/nntp/NntpTypes.h"
#include "foundation/SocksSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

// An event-driven NNTP client for one connection. Request methods send one
// command and return; the reply is parsed as the socket delivers it and the end
// of every request is reported once, later, through OnRequestDone (queued to
// this object's thread, never from inside a request method or a socket event).
// The client belongs to the thread that made it and uses no locks.
//
// Received data is read in large blocks and split into lines with memchr; the
// lines of a multi-line reply are unstuffed and appended to the caller's buffer
// in runs, without a copy per line.
class TNntpCli : public QObject {
  Q_OBJECT
public:
  explicit TNntpCli(QObject *parent = nullptr);
  ~TNntpCli() override;

  // Requests. Each raises NntpException unless State is nntpReady (Connect:
  // unless nntpNotConnected), and NntpInvalidArgument when an argument holds
  // CR, LF or NUL. Stream receives the unstuffed lines of a multi-line reply,
  // each ended by CR LF; nullptr passes the lines only to OnMessageLine.
  void Connect();
  void Authenticate();
  void Group(const QString &name);
  void ArticleByID(const QString &id, QByteArray *stream);
  void BodyByID(const QString &id, QByteArray *stream);
  void HeadByID(const QString &id, QByteArray *stream);
  void List(QByteArray *stream);
  void XOver(const QString &range, QByteArray *stream);
  void XPAT(QByteArray *stream, const QString &header, const QString &range,
            const QString &pattern);
  void Quit();
  void Abort(); // never raises
  // Frees the receive buffer when no reply is being read and nothing
  // received waits in it (an idle connection); the next read makes it again.
  void ReleaseIdleBuffers();
  // Bytes held by the receive buffer (its capacity).
  qsizetype ReceiveBufferBytes() const { return m_in.capacity(); }

  // Set-up (before Connect).
  QString Host;
  QString Port = QStringLiteral("119");
  QString UserName;
  QString PassWord;
  void setSocks(const TSocksSettings &socks) { m_socks = socks; }
  // TLS on this connection (only TSslNntpCli can speak it).
  void setSslEnable(bool on) { m_sslEnable = on; }
  bool SslEnable() const { return m_sslEnable; }
  // A PEM file of further trusted CAs (besides the system store and the file
  // named by SSL_CERT_FILE).
  void setCaFile(const QString &path) { m_caFile = path; }
  int LineLimit = 65536;
  // Largest multi-line reply accepted for the next request, in bytes as
  // received (0: the hard limit alone). A reply past it fails the request with
  // nntperror::ReplyTooLarge and closes the connection.
  void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
  static constexpr qint64 HardReplyLimit = qint64(512) << 20;

  // Bandwidth limiter: bytes per second, 0 = no limit.
  void setBandwidthLimit(int bytesPerSecond);
  int ThrottlePeriod() const { return m_throttlePeriod; }
  qint64 ThrottleAllowance() const { return m_throttleAllowance; }

  // State and the last reply.
  TNntpState State() const { return m_state; }
  int StatusCode() const { return m_statusCode; }
  QString LastResponse() const { return m_lastResponse; }
  bool PostingPermited() const { return m_postingPermitted; }
  int ArticleEstimated() const { return m_articleEstimated; }
  int ArticleFirst() const { return m_articleFirst; }
  int ArticleLast() const { return m_articleLast; }
  int ArticleNumber() const { return m_articleNumber; }
  QString GroupName() const { return m_groupName; }
  qint32 RcvdCount() const { return m_rcvdCount; }
  void setRcvdCount(qint32 v) { m_rcvdCount = v & CounterMask; }
  bool isTcpConnected() const;
  // Why the last Connect failed, in words, when there is more to say than its
  // error code (a refused TLS certificate: what was refused and for which
  // host); empty otherwise.
  QString ConnectErrorText() const { return m_connectErrorText; }

  // Events, all on this object's thread.
  std::function<void(TNntpRequest, int errCode)> OnRequestDone;
  // Before the address is used: resolved holds every address of Host; the
  // handler may replace chosen (the first by default).
  std::function<void(const QList<QHostAddress> &resolved, QHostAddress &chosen)> OnDNSLookupDone;
  std::function<void(int error)> OnSessionConnected;
  std::function<void(int error)> OnSessionClosed;
  std::function<void()> OnMessageBegin;
  // Each line of a multi-line reply, unstuffed, without its line end.
  std::function<void(QByteArrayView line)> OnMessageLine;
  // When set: after the first EachLineFirst lines of a reply, the lines it
  // passes on unchanged (ending in CR LF, beginning with no dot) come here
  // in runs, line ends included, in place of one OnMessageLine call each;
  // the others still reach OnMessageLine. Not while the bandwidth is limited.
  std::function<void(QByteArrayView run)> OnMessageRun;
  int EachLineFirst = 0;
  std::function<void()> OnMessageEnd;
  std::function<void()> OnStateChange;
  // After each received block was parsed: its byte count.
  std::function<void(qint64 bytes)> OnRcvdData;

  static constexpr qint32 CounterMask = 134217727; // 27 bits

protected:
  // The control socket; TSslNntpCli makes a socket that can speak TLS.
  virtual QTcpSocket *CreateCtrlSocket();

private:
  enum class Step { None, Group, Quit, ArticleFirst, MultiLine, AuthUser, AuthPass };
  enum class Phase { Idle, Lookup, TcpConnecting, Socks4, Tls, Open };

  void ensureSocket();
  QIODevice::OpenMode openMode() const;
  void beginRequest(TNntpRequest type, const QByteArray &text, Step next, const char *notReady);
  void articleRequest(TNntpRequest type, const char *word, const QString &id, QByteArray *stream);
  void SendRequest();
  void TriggerRequestDone(int errCode);
  void StateChange(TNntpState s);
  void postDone(TNntpRequest type, int errCode);

  void lookupDone(int generation, const QList<QHostAddress> &addresses, int error);
  void connectTo(const QString &hostOrAddress, quint16 port);
  void onConnected();
  void onSocks4Reply();
  void onEncrypted();
  void onReadyRead();
  void onDisconnected();
  void sessionEnded(); // the connection has closed: report it once
  void onSocketError(int error);
  void describeTlsFailure();
  // "SOCKS 5 proxy host:port", for the reasons of a failed connection.
  QString proxyName() const;
  void failConnect(int errCode);
  void startSession(); // the connection is open: limiter set-up, wait for the banner
  void processInput();
  void handleLine(QByteArrayView line);
  void handleMultiLine(const char *begin, const char *lineEnd, const char *next);
  void flushRun();
  // Takes the run of plain body lines at p when OnMessageRun wants it; p
  // moves behind it. False when the line at p goes line by line.
  bool takePlainRun(const char *&p, const char *end);
  void resetInput();
  void endMultiLine();
  void failAndClose(int errCode);
  void throttleTick();
  void resumeReceiving();
  static int readNumber(QByteArrayView line, qsizetype &pos);
  // The error of a refusing reply: its status, or SocketError for a line
  // that holds no status at all (never 0, which means success).
  int replyError() const { return m_statusCode ? m_statusCode : nntperror::SocketError; }
  quint16 portNumber() const;

  QPointer<QTcpSocket> m_socket;
  TSocksSettings m_socks;
  bool m_sslEnable = false;
  QString m_caFile;
  Phase m_phase = Phase::Idle;
  int m_generation = 0;
  QString m_connectName; // the host name the connection asked for (TLS peer name)
  QByteArray m_socksReply;

  TNntpState m_state = TNntpState::nntpNotConnected;
  TNntpRequest m_requestType = TNntpRequest::nntpConnect;
  bool m_requestDoneFlag = true;
  Step m_nextStep = Step::None;
  QByteArray m_requestText;
  int m_statusCode = 503;
  QString m_lastResponse;
  QByteArray m_firstReplyLine;
  // The multi-line reply being read answers another request (its code is not
  // the request's own): its lines are dropped and the request fails.
  bool m_foreignReply = false;
  bool m_postingPermitted = false;
  int m_articleEstimated = -1;
  int m_articleFirst = -1;
  int m_articleLast = -1;
  int m_articleNumber = -1;
  QString m_articleId;
  QString m_groupName;
  QByteArray *m_dataStream = nullptr;
  qint32 m_rcvdCount = 0;
  qint32 m_sentCount = 0;
  int m_lastSocketError = 0;
  QString m_connectErrorText;
  bool m_closeReported = true; // the open session's end was reported

  // Receive buffer: bytes [m_inPos, size) are not parsed yet.
  QByteArray m_in;
  qsizetype m_inPos = 0;
  bool m_inputReset = false;
  const char *m_runBegin = nullptr; // unstuffed run of body lines not yet copied out
  const char *m_runEnd = nullptr;
  qint64 m_replyBytes = 0;
  qint64 m_replyLines = 0;
  qint64 m_replyLimit = 0;
  qint64 m_activeReplyLimit = HardReplyLimit;

  int m_bandwidthLimit = 0;
  int m_throttlePeriod = 1000;
  qint64 m_throttleCount = 0;
  qint64 m_throttleAllowance = 0;
  QTimer *m_throttleTimer = nullptr;
  QElapsedTimer m_throttleClock; // since the last limiter tick
  bool m_receivePaused = false;
};

// The client over a socket that can speak TLS, switched per connection with
// setSslEnable. Certificates and the host name are always verified.
class TSslNntpCli : public TNntpCli {
  Q_OBJECT
public:
  explicit TSslNntpCli(QObject *parent = nullptr) : TNntpCli(parent) {}

protected:
  QTcpSocket *CreateCtrlSocket() override;
};
