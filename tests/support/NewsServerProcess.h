#pragma once

#include "support/GeneratedPosting.h"

#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Starts the project's loopback news server (tests/support/newsserver,
// program zendrik_newsserver) on free ports of 127.0.0.1 and stops it when
// destroyed. The server prints "LISTENING <port> [tls=<port>] [socks=<port>]"
// once it accepts connections; start() waits for that line.
//
//   NewsServerProcess server;
//   server.addAccount("user", "secret");
//   server.addPosting({7, 2'000'000, 500'000, "demo.bin"});   // seed, size, part size, name
//   server.addFault("missing id=gen.7.2000000.2.500000.demo.bin@zendrik.test times=1");
//   ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
//   connect to 127.0.0.1:server.port() ...
//
// Server options (each also a line "NAME VALUE" of a --script file):
//   --port N / --tls-port N / --socks-port N   0 picks a free port; TLS and SOCKS are off
//                                 unless given. TLS is implicit (TLS from the first byte).
//   --cert FILE --key FILE        PEM certificate chain and key for TLS
//   --account USER:PASS           repeatable; with none, no login is needed and any
//                                 AUTHINFO is accepted. "USER:" (empty password) makes
//                                 AUTHINFO USER alone answer 281. Otherwise USER -> 381,
//                                 PASS -> 281 or 481; PASS first -> 482; other commands
//                                 before login -> 480.
//   --spool DIR                   every file of DIR (sorted by name) is one article
//                                 (headers, empty line, body; LF or CR LF), numbered
//                                 per group of its Newsgroups header from the first number
//   --group NAME[:FIRST]          declares a group and its first article number (default 1)
//   --posting "seed=S size=N partsize=P [name=X] [group=G] [nzb=PATH]"
//                                 lists a generated posting's parts in G (default
//                                 alt.binaries.zendrik.test) and writes its NZB to PATH
//   --fault "RULE"                scripted fault, see tests/support/newsserver/FaultTable.h
//                                 (missing, nogroup, volume, banner400, greeting, silent,
//                                 drop, slow, cut, stall, longline, endless, corrupt,
//                                 respond; counted with skip=/times=)
//   --max-connections N           connections past N at once get "502 Too many connections"
//   --socks-user ID               SOCKS4 requests must carry this user id
//   --threads N (default 4), --cache-mb N (generated-article cache, default 512),
//   --log-commands                report "CONN <n> plain|tls" and "CMD <n> <line>" on stdout
//                                 (AUTHINFO PASS masked); see commandLog()
//   --timing-log FILE             appends "<monotonic us> <conn> OPEN|REQ <line>|SENT
//   <bytes>|CLOSE"
//                                 (benchmarks; tests/support/newsserver/TimingLog.h)
//   --served-log FILE             appends "<message id>" for each article sent whole
//                                 (BODY, ARTICLE); see servedCounts()
//   --exit-on-stdin-eof           exit when stdin closes (the launcher always sets it,
//                                 so a crashed test leaves no server behind)
//   --no-posting                  banner 201 instead of 200
// Generated message ids (no spool needed), e.g. <gen.7.2000000.2.500000.demo.bin@zendrik.test>:
// see support/GeneratedPosting.h. Any well-formed generated id is served, listed in a
// group or not.
class NewsServerProcess {
public:
  NewsServerProcess();
  ~NewsServerProcess();
  NewsServerProcess(const NewsServerProcess &) = delete;
  NewsServerProcess &operator=(const NewsServerProcess &) = delete;

  // Settings; call before start().
  void addArguments(const QStringList &arguments) { m_arguments += arguments; }
  void addAccount(const QString &user, const QString &password);
  void addFault(const QString &rule);
  void addPosting(const testsupport::GeneratedPosting &posting, const QString &group = QString());
  void addSpool(const QString &dir);
  // Serves TLS on a second port with a certificate for "localhost" and
  // 127.0.0.1, signed by a CA made for this server (caCertificatePath()).
  // Certificates a test wrote into temporaryPath() before start() are used
  // instead (support/TestCertificates.h).
  void enableTls() { m_tls = true; }
  void enableSocks(const QString &requiredUser = QString());
  void setLogCommands(bool on) { m_logCommands = on; }
  // Counts the articles served whole (--served-log), for servedCounts().
  void setCountServed(bool on) { m_countServed = on; }

  // Waits until the server listens; false after timeoutMs (scaled).
  bool start(int timeoutMs = 10000);
  void stop();
  bool isRunning() const;

  quint16 port() const { return m_port; }
  quint16 tlsPort() const { return m_tlsPort; }
  quint16 socksPort() const { return m_socksPort; }
  QString caCertificatePath() const;
  QString errorString() const { return m_error; }
  // A folder that lives as long as this object (certificates, NZBs, spools).
  QString temporaryPath() const { return m_dir.path(); }

  // With setCountServed: how often each message id (without its angle
  // brackets) was served whole so far, and the ids served more than once.
  QHash<QString, int> servedCounts() const;
  QStringList servedTwice() const;

  // The report lines ("CONN ...", "CMD ...") received so far.
  QStringList commandLog();
  // Waits until a report line contains text; false after timeoutMs (scaled).
  bool waitForLog(const QString &text, int timeoutMs = 5000);

  static QString programPath();
  // Writes ca.pem, server.pem and server.key (CN and SAN localhost, SAN IP
  // 127.0.0.1) into dir (testsupport::writeTestCertificates).
  static bool makeTestCertificates(const QString &dir, QString *error);

private:
  void readOutput();

  QTemporaryDir m_dir;
  QStringList m_arguments;
  bool m_tls = false;
  bool m_logCommands = false;
  bool m_countServed = false;
  std::unique_ptr<QProcess> m_process;
  QByteArray m_pending;
  QStringList m_log;
  QString m_error;
  quint16 m_port = 0;
  quint16 m_tlsPort = 0;
  quint16 m_socksPort = 0;
  bool m_listening = false;
};
