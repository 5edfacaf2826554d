/*
 * Runs the quota, refund and version requests of ProviderServices against a local HTTPS server and
 * checks both what was sent and what came of it. The plain tests come first: they feed the string
 * cipher, the answer readers and the log entry writer fixed input without any network. The fixture
 * tests then set the server's reply, start a request and turn the event loop until it ends.
 * Results are read from the recording host, the callbacks, the server's list of targets and the
 * error log in a temporary folder.
 */
#include "shell/ProviderServices.h"

#include "foundation/HttpClient.h"
#include "foundation/ProviderSettings.h"
#include "foundation/UrlCoding.h"
#include "shell/StringCipher.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ManualClock.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <optional>

namespace {

// SetUp enciphers the addresses with this but leaves ProviderPassPhrase at its default, so the two
// have to be equal for the services to read them.
const QString Phrase = QStringLiteral("vqhelmotrasdyun");

// Keeps answers and error texts apart and in order of arrival, so a test can also show that a
// request reported nothing at all.
struct RecordingHost : QuotaServiceHost {
  QList<qint64> answers;
  QStringList errors;
  void QuotaAnswered(qint64 bytes) override { answers << bytes; }
  void ShowQuotaError(const QString &text) override { errors << text; }
};

// The provider's services pointed at a loopback HTTPS server whose CA the
// process trusts; every request they make must reach that server.
class ProviderServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The clients already exist at this point, and one test takes the variable away again and is
    // then refused: it has to be read when a request is made, not when a client is built.
    qputenv("SSL_CERT_FILE", server.caCertificatePath().toLocal8Bit());
    ASSERT_TRUE(logDir.isValid());
    TProviderSettings provider;
    provider.ProviderWebService = server.baseUrl();
    provider.ProviderRefundURL = EncryptString(server.baseUrl() + "refund/", Phrase);
    provider.ProviderRefundKey = EncryptString(RefundKey, Phrase);
    // The first placeholder takes the user name, the second the enciphered password.
    provider.ProviderQuotaURLFormat =
        EncryptString(server.baseUrl() + "quota/?nick=%s&pass=%s", Phrase);
    services.setProvider(provider);
    // The blanks, ampersand, equals and plus signs would break the query if they were sent
    // uncoded.
    services.setAccount(QStringLiteral("jan de vries"), Password);
    // Nothing here creates this subfolder, so the log tests also show that the program does.
    services.setLogFolder(logDir.path() + "/log");
    // Shorter than the waits of the helpers: a refund of two steps ends after 6 s at the latest,
    // within the 10 s that refund() allows.
    services.quota().setTimeout(3000);
    services.refund().setTimeout(3000);
  }
  // Takes the trusted CA away again so that it does not leak into later tests of the process. A
  // target that is an absolute URL or a host and port, as sent to a proxy, would not start with a
  // slash.
  void TearDown() override {
    qunsetenv("SSL_CERT_FILE");
    for (const QByteArray &target : server.targets()) {
      EXPECT_TRUE(target.startsWith('/')) << target.constData();
    }
  }
  QString logPath() const { return logDir.path() + "/log/QuotaServer_ErrorLog.txt"; }
  // Asks for one refund and runs it to its end: whether it was granted
  // (nullopt when it did not end within 10 s).
  std::optional<bool> refund(const QString &bytes) {
    std::optional<bool> granted;
    services.refund().SendRefundRequest(bytes, [&granted](bool g) { granted = g; });
    spinUntil([&granted] { return granted.has_value(); }, 10000);
    return granted;
  }
  // Runs one asynchronous quota request to its end.
  void askQuota() {
    services.quota().RequestQuotaAsync();
    // The callers look at the host and the log right afterwards, so both must be up to date by the
    // time the request no longer counts as running.
    ASSERT_TRUE(spinUntil([this] { return !services.quota().QuotaRequestRunning(); }));
  }

  // Used by both services: it enciphers the password in a quota request and the exchange key in
  // the first refund answer.
  const QString RefundKey = QStringLiteral("Tq7nJh2ePu1eHp7k");
  const QString Password = QStringLiteral("geheim&=+ wachtwoord");
  LoopbackHttpsServer server;
  QTemporaryDir logDir;
  // The clients and the host stand before services, which is built from them; members are
  // destroyed in reverse order, so services goes first.
  HttpClient versionClient, quotaClient, refundClient;
  RecordingHost host;
  ProviderServices services{versionClient, quotaClient, refundClient, host};
};

} // namespace

// Empty text still gives one block, and text that fills its blocks gets no extra one: 16 bytes
// stay 16, 17 become 32.
TEST(StringCipher, PadsToWholeBlocks) {
  EXPECT_EQ(PadWithZeros("", 16), QByteArray(16, '\0'));
  EXPECT_EQ(PadWithZeros("abc", 16), QByteArray("abc") + QByteArray(13, '\0'));
  EXPECT_EQ(PadWithZeros(QByteArray(16, 'x'), 16), QByteArray(16, 'x'));
  EXPECT_EQ(PadWithZeros(QByteArray(17, 'x'), 16).size(), 32);
}

TEST(StringCipher, RoundTripsEveryLength) {
  for (int length : {0, 15, 16, 17, 32}) {
    const QString plain = QString(length, QLatin1Char('k'));
    const QString cipher = EncryptString(plain, "some pass phrase");
    // Rounds up to whole 16-byte blocks: 17 gives (17 + 15) / 16 * 16 = 32 and 16 stays 16. Length
    // 0 would come out as 0, hence the separate case.
    EXPECT_EQ(QByteArray::fromBase64(cipher.toLatin1()).size(),
              length < 16 ? 16 : (length + 15) / 16 * 16);
    // Deciphering has to strip the padding zeros again, or the 15-character text would come back
    // with one more character.
    EXPECT_EQ(DecryptString(cipher, "some pass phrase"), plain) << length;
    EXPECT_NE(DecryptString(cipher, "another phrase"), plain) << length;
  }
}

TEST(StringCipher, BuiltInValuesDecipherAsTheProviderEnciphered) {
  // The defaults were made with the openssl command line (AES-256-CBC, key
  // and IV from the MD5 texts, zero padding): an independent implementation.
  const TProviderSettings provider;
  EXPECT_EQ(provider.ProviderPassPhrase.size(), 15);
  EXPECT_EQ(DecryptString(provider.ProviderRefundURL, provider.ProviderPassPhrase),
            "https://service.holvane.example/refund/");
  EXPECT_EQ(DecryptString(provider.ProviderRefundKey, provider.ProviderPassPhrase),
            "Tq7nJh2ePu1eHp7k");
  EXPECT_EQ(DecryptString(provider.ProviderQuotaURLFormat, provider.ProviderPassPhrase),
            "https://service.holvane.example/quota/?nick=%s&pass=%s");
  // The same text and phrase give the same cipher text each time, as the IV comes from the phrase
  // and is not random.
  EXPECT_EQ(EncryptString("Tq7nJh2ePu1eHp7k", provider.ProviderPassPhrase),
            provider.ProviderRefundKey);
  EXPECT_EQ(DecryptString("not base64 !!", provider.ProviderPassPhrase), QString());
}

// Zero is a real answer, so failure needs its own value, nullopt. The volumes go beyond 32 bits,
// while twenty nines exceed the qint64 maximum of 9223372036854775807 and are refused instead of
// wrapping. Signs and a line end are not skipped, and a status of 500 spoils even a good body.
TEST(QuotaAnswer, ReadsOnlyAWholeDecimalVolume) {
  const struct {
    int status;
    QByteArray body;
    std::optional<qint64> bytes;
  } cases[] = {
      {200, "0", 0},
      {200, "9999999999", 9'999'999'999},
      {200, "123456789012", 123'456'789'012},
      {200, "00", std::nullopt},
      {200, "abc", std::nullopt},
      {200, "", std::nullopt},
      {200, "-5", std::nullopt},
      {200, "+5", std::nullopt},
      {200, "99999999999999999999", std::nullopt},
      {200, "123\r\n", std::nullopt},
      {500, "0", std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(QuotaService::ReadQuotaAnswer(c.status, c.body), c.bytes) << c.body.constData();
  }
}

// The parts are compared as numbers, so 0.039.024 counts as 0.39.24 and is reported in that form.
// An older version is Current too. The cases hold while the program itself is 0.39.23: with a
// higher version, 0.39.24 would no longer be Newer.
TEST(VersionAnswerTest, ComparesWithThisVersion) {
  const struct {
    int status;
    QByteArray body;
    VersionAnswer::Kind kind;
    QString version;
  } cases[] = {
      {200, "0.39.23", VersionAnswer::Current, "0.39.23"},
      {200, "0.39.22", VersionAnswer::Current, "0.39.22"},
      {200, "0.39.24", VersionAnswer::Newer, "0.39.24"},
      {200, "0.40.0", VersionAnswer::Newer, "0.40.0"},
      {200, "1.0.0", VersionAnswer::Newer, "1.0.0"},
      {200, "0.039.024", VersionAnswer::Newer, "0.39.24"},
      {200, "0.39", VersionAnswer::Unreadable, ""},
      {200, "0.39.23\n", VersionAnswer::Unreadable, ""},
      {200, "", VersionAnswer::Unreadable, ""},
      {200, "$1.0.0", VersionAnswer::Unreadable, ""},
      {200, "0.39.2.3", VersionAnswer::Unreadable, ""},
      {404, "1.0.0", VersionAnswer::NoAnswer, ""},
  };
  for (const auto &c : cases) {
    const VersionAnswer a = VersionCheck::ReadVersionAnswer(c.status, c.body);
    EXPECT_EQ(a.kind, c.kind) << c.body.constData();
    EXPECT_EQ(a.version, c.version) << c.body.constData();
  }
}

TEST(QuotaErrorLogTest, EntryLinesEndInCrLf) {
  const QDateTime time(QDate(2026, 12, 16), QTime(2, 3, 4));
  const QByteArray entry = QuotaErrorLog::entry(time, "https://h/quota/?nick=&pass=", 500, "x\ny");
  // The entry writes its time in the system's locale, so the expected text has to be built from
  // the same locale to pass on every machine.
  const QLocale system = QLocale::system();
  EXPECT_EQ(entry, "Time:" +
                       (system.toString(time.date(), QLocale::ShortFormat) + ' ' +
                        system.toString(time.time(), QLocale::LongFormat))
                           .toUtf8() +
                       "\r\nURL:https://h/quota/?nick=&pass=\r\nHTTP code:500\r\nResponse:\r\n"
                       "x\ny\r\n-----------------------------------\r\n\r\n\r\n");
  // A body of 100,000 bytes is cut to the limit, which keeps one huge answer from filling the log.
  EXPECT_EQ(QuotaErrorLog::entry(time, "u", 200, QByteArray(100'000, 'a')).count('a'),
            QuotaErrorLog::MaxBodyBytes);
}

TEST_F(ProviderServicesTest, QuotaRequestCarriesTheCodedUserAndEncipheredPassword) {
  server.answer("/quota/", 200, "123456789012");
  askQuota();
  EXPECT_EQ(host.answers, QList<qint64>{123'456'789'012});
  ASSERT_EQ(server.targets().size(), 1);
  // The password is enciphered first and coded second: the cipher text is base64, whose plus,
  // slash and equals signs have a meaning of their own in a URL.
  const QByteArray expected = "/quota/?nick=" + UrlEncode(QByteArray("jan de vries")) +
                              "&pass=" + UrlEncode(EncryptString(Password, RefundKey).toLatin1());
  EXPECT_EQ(server.targets().first(), expected);
  EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(ProviderServicesTest, BadQuotaAnswersAreLoggedWithoutTheAccountAndReported) {
  const struct {
    int status;
    QByteArray body;
  } cases[] = {{200, "abc"}, {200, ""}, {500, "0"}, {200, "-5"}, {403, "denied"}};
  // Counts across the cases, because neither the host nor the log is emptied between them: each
  // bad answer must add exactly one error and one entry.
  int entries = 0;
  for (const auto &c : cases) {
    server.answer("/quota/", c.status, c.body);
    askQuota();
    ++entries;
    ASSERT_EQ(host.errors.size(), entries) << c.body.constData();
    EXPECT_TRUE(host.errors.last().startsWith("There was error in response from Holvane quota "
                                              "server."));
    EXPECT_TRUE(host.errors.last().endsWith(logPath()));
    const QByteArray log = fileBytes(logPath());
    EXPECT_EQ(log.count("Time:"), entries);
    EXPECT_TRUE(log.contains("HTTP code:" + QByteArray::number(c.status) + "\r\nResponse:\r\n" +
                             c.body + "\r\n---"));
    // The logged address is the format with both placeholders left empty, not the address that was
    // really asked.
    EXPECT_TRUE(log.contains("URL:" + server.baseUrl().toUtf8() + "quota/?nick=&pass=\r\n"));
    EXPECT_FALSE(log.contains("jan")) << "the user name is left out";
    EXPECT_FALSE(log.contains(UrlEncode(EncryptString(Password, RefundKey).toLatin1())));
  }
  EXPECT_TRUE(host.answers.isEmpty());
}

// Both kinds of entry carry the time of the service's clock, far from the
// machine's own.
TEST_F(ProviderServicesTest, QuotaErrorLogEntriesTakeTheClocksTime) {
  ManualClock clock{QDateTime(QDate(2031, 6, 1), QTime(12, 0, 5))};
  services.quota().setClock(clock);
  const QString url = server.baseUrl() + "quota/?nick=&pass=";
  server.answer("/quota/", 500, "0");
  askQuota();
  QByteArray expected = QuotaErrorLog::entry(clock.now(), url, 500, "0");
  EXPECT_EQ(fileBytes(logPath()), expected);
  // One hour in milliseconds: the second entry must say 13:00:05, which shows that the clock is
  // read anew for each entry.
  clock.advance(3'600'000);
  server.answer("/quota/", 200, "5", LoopbackHttpsServer::Silent);
  services.quota().setTimeout(300);
  askQuota();
  // A time-out has no status and no body, so it is logged as code 0 with an empty response, behind
  // the first entry.
  expected += QuotaErrorLog::entry(clock.now(), url, 0, {});
  EXPECT_EQ(fileBytes(logPath()), expected);
}

TEST_F(ProviderServicesTest, SilentQuotaServerTimesOutIntoTheLog) {
  server.answer("/quota/", 200, "5", LoopbackHttpsServer::Silent);
  services.quota().setTimeout(300);
  // The blocking form tells of the failure by its return value alone, whereas the asynchronous one
  // below has to call ShowQuotaError. Both write a log entry, which makes two in the end.
  EXPECT_FALSE(services.quota().RequestQuotaSync());
  EXPECT_TRUE(host.errors.isEmpty()) << "the blocking caller shows its own box";
  EXPECT_TRUE(fileBytes(logPath()).contains("HTTP code:0\r\n"));
  askQuota();
  EXPECT_EQ(host.errors, QStringList{"Error contacting Holvane quota server! Check firewall!"});
  EXPECT_EQ(fileBytes(logPath()).count("Time:"), 2);
}

TEST_F(ProviderServicesTest, BlockingQuotaRequestAnswersAndRefusedOneFails) {
  server.answer("/quota/", 200, "0");
  EXPECT_TRUE(services.quota().RequestQuotaSync());
  EXPECT_EQ(host.answers, QList<qint64>{0});

  // Nobody listens: a failure of the blocking request, nothing logged.
  TProviderSettings nowhere;
  // A refused connection differs from a time-out in that it leaves no entry. The account set in
  // SetUp must outlive setProvider here: without one the blocking call would return true.
  nowhere.ProviderQuotaURLFormat = EncryptString("https://127.0.0.1:1/q?%s%s", Phrase);
  services.setProvider(nowhere);
  EXPECT_FALSE(services.quota().RequestQuotaSync());
  EXPECT_FALSE(QFile::exists(logPath()));
  EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ProviderServicesTest, UntrustedCertificateIsRefused) {
  // The server would answer properly, so the failure can come only from the certificate check.
  qunsetenv("SSL_CERT_FILE");
  server.answer("/quota/", 200, "5");
  EXPECT_FALSE(services.quota().RequestQuotaSync());
  EXPECT_TRUE(server.targets().isEmpty()) << "no request after a failed verification";
  EXPECT_TRUE(host.answers.isEmpty());
}

TEST_F(ProviderServicesTest, SecondCallWhileOneRunsAbortsItAndStartsNothing) {
  server.answer("/quota/", 200, "5", 2000);
  services.quota().RequestQuotaAsync();
  // Waits until the request has reached the server, so that the second call meets one that is
  // really under way.
  ASSERT_TRUE(spinUntil([this] { return server.targets().size() == 1; }));
  services.quota().RequestQuotaAsync();
  EXPECT_FALSE(services.quota().QuotaRequestRunning());
  // Longer than the 2000 ms delay of the answer: a reply that slipped through the abort would have
  // arrived by now.
  spinFor(2500);
  EXPECT_EQ(server.targets().size(), 1);
  EXPECT_TRUE(host.answers.isEmpty());
  EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ProviderServicesTest, WithoutAccountNothingIsAsked) {
  // A user name without a password counts as no account. The blocking request then returns true,
  // since having nothing to ask is no failure.
  services.setAccount(QStringLiteral("jan"), QString());
  services.quota().RequestQuotaAsync();
  EXPECT_TRUE(services.quota().RequestQuotaSync());
  services.setAccount(QString(), QString());
  // The callback has to run with false; had it never been called, refund() would return nullopt,
  // which does not equal false.
  EXPECT_EQ(refund("100"), false);
  spinFor(200);
  EXPECT_TRUE(server.targets().isEmpty());
}

TEST_F(ProviderServicesTest, RefundRunsBothStepsWithTheExchangeKey) {
  const QString exchangeKey = QStringLiteral("exchange-7");
  // The first answer is an id, a bar and the exchange key enciphered with RefundKey. The second
  // step sends the id back with the byte count enciphered under that exchange key.
  server.answer("/refund/?step=1", 200,
                "id&x=1|" + EncryptString(exchangeKey, RefundKey).toLatin1());
  server.answer("/refund/?step=2", 200, "ok");
  EXPECT_EQ(refund("123456"), true);
  ASSERT_EQ(server.targets().size(), 2);
  EXPECT_EQ(server.targets()[0], "/refund/?step=1&nick=jan+de+vries&bytes=123456");
  // The base address ends in a slash, so the target's own first slash is cut off.
  const QUrlQuery second(QUrl(server.baseUrl() + server.targets()[1].mid(1)));
  EXPECT_EQ(second.queryItemValue("step"), "2");
  EXPECT_EQ(second.queryItemValue("id", QUrl::FullyDecoded), "id&x=1")
      << "the server's id is coded: it adds no field";
  EXPECT_FALSE(second.hasQueryItem("x"));
  // QUrlQuery does not turn a plus into a blank, so the value is taken as sent and UrlDecode
  // undoes the coding.
  const QString bytes = UrlDecode(second.queryItemValue("bytes", QUrl::FullyEncoded));
  EXPECT_EQ(DecryptString(bytes, exchangeKey), "123456");
}

TEST_F(ProviderServicesTest, RefundStopsAfterAFirstAnswerItCannotUse) {
  // No bar, no id and no key. The reply is set for both steps, so a second request sent by mistake
  // would be answered and counted.
  for (const QByteArray &body : {QByteArray("no bar"), QByteArray("|x"), QByteArray("x|")}) {
    server.answer("/refund/", 200, body);
    const qsizetype before = server.targets().size();
    EXPECT_EQ(refund("5"), false);
    EXPECT_EQ(server.targets().size(), before + 1) << body.constData();
  }
  // Here the body has the right form and the status alone must stop the refund.
  server.answer("/refund/", 404, "a|b");
  EXPECT_EQ(refund("5"), false);
  EXPECT_EQ(server.targetsUnder("/refund/?step=2").size(), 0);
}

// The refund is asked for inside the post-processing thread's synchronised
// call: the call returns before the slow server answered, and refunds asked
// for meanwhile go out after it, each once, each answer handled in order.
TEST_F(ProviderServicesTest, RefundAskedForReturnsAtOnceAndTheNextOnesWait) {
  const QString exchangeKey = QStringLiteral("exchange-9");
  // The delay is three times the 500 ms allowed for the two calls below, yet under the 3000 ms
  // time-out.
  server.answer("/refund/?step=1", 200, "7|" + EncryptString(exchangeKey, RefundKey).toLatin1(),
                1500);
  server.answer("/refund/?step=2", 200, "ok", 300);
  QList<QPair<QString, bool>> ended;
  QElapsedTimer call;
  call.start();
  for (const char *bytes : {"100", "200"}) {
    services.refund().SendRefundRequest(
        bytes, [&ended, bytes](bool g) { ended << qMakePair(QString::fromLatin1(bytes), g); });
  }
  EXPECT_LT(call.elapsed(), 500) << "the call waited for the server";
  EXPECT_TRUE(services.refund().Busy());
  ASSERT_TRUE(spinUntil([&ended] { return ended.size() == 2; }, 15000));
  EXPECT_EQ(ended, (QList<QPair<QString, bool>>{{"100", true}, {"200", true}}));
  EXPECT_FALSE(services.refund().Busy());
  // Two refunds of two steps each. Their order shows that the second one starts after both steps
  // of the first, not between them.
  ASSERT_EQ(server.targets().size(), 4);
  EXPECT_TRUE(server.targets()[0].endsWith("&bytes=100"));
  EXPECT_TRUE(server.targets()[1].startsWith("/refund/?step=2&nick=jan+de+vries&id=7&"));
  EXPECT_TRUE(server.targets()[2].endsWith("&bytes=200"));
  EXPECT_TRUE(server.targets()[3].startsWith("/refund/?step=2&nick=jan+de+vries&id=7&"));
}

// A server that accepts and stays silent: each step ends at its time-out,
// not granted, and the next refund still goes out.
TEST_F(ProviderServicesTest, RefundWithoutAnAnswerEndsAtItsTimeOut) {
  services.refund().setTimeout(400);
  server.answer("/refund/?step=1", 200, "7|x", LoopbackHttpsServer::Silent);
  QElapsedTimer wait;
  wait.start();
  EXPECT_EQ(refund("5"), false);
  // Slightly under the 400 ms time-out, to allow for timer inaccuracy, but enough to rule out a
  // failure at once.
  EXPECT_GE(wait.elapsed(), 380);
  EXPECT_FALSE(services.refund().Busy());
  server.answer("/refund/?step=1", 200, "", LoopbackHttpsServer::Silent);
  EXPECT_EQ(refund("6"), false);
  EXPECT_EQ(server.targetsUnder("/refund/?step=1").size(), 2);
  EXPECT_EQ(server.targetsUnder("/refund/?step=2").size(), 0);
}

TEST_F(ProviderServicesTest, VersionCheckAsksTheServiceOnce) {
  // The 300 ms delay keeps the first check running while start() is called again.
  server.answer("/rest/version/", 200, "0.40.0", 300);
  QList<VersionAnswer> answers;
  QObject::connect(&services.version(), &VersionCheck::answered,
                   [&answers](const VersionAnswer &a) { answers << a; });
  EXPECT_TRUE(services.version().start());
  EXPECT_FALSE(services.version().start()) << "one runs already";
  ASSERT_TRUE(spinUntil([&answers] { return !answers.isEmpty(); }));
  EXPECT_EQ(answers.first().kind, VersionAnswer::Newer);
  EXPECT_EQ(answers.first().version, "0.40.0");
  // Comparing the whole list also proves that the refused second start sent nothing.
  EXPECT_EQ(server.targets(), QList<QByteArray>{"/rest/version/"});
  EXPECT_FALSE(services.version().VersionCheckRunning());
}
