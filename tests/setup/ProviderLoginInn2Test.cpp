// The server wizard's login test against inn2's own reader daemon with a
// password file (a private configuration on loopback; skipped without inn2).
#include "setup/ProviderLoginTest.h"
#include "support/PrivateNnrpd.h"
#include "support/TestWaits.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Outcome = ProviderLoginTest::Outcome;

Outcome loginOutcome(quint16 port, const QString &user, const QString &password) {
  ProviderLoginTest test;
  QSignalSpy done(&test, &ProviderLoginTest::finished);
  test.start({QStringLiteral("127.0.0.1"), QString::number(port), false, user, password});
  EXPECT_TRUE(done.wait(testWaitMs(20000)));
  return done.isEmpty() ? Outcome::Timeout : done.first().first().value<Outcome>();
}

TEST(ProviderLoginInn2, PasswordFileDecidesTheLogin) {
  PrivateNnrpd reader;
  QString why;
  if (!reader.start({{"bob@holvane.test", "secret"}}, &why)) {
    GTEST_SKIP() << qPrintable(why);
  }
  EXPECT_EQ(loginOutcome(reader.port(), "bob@holvane.test", "secret"), Outcome::Success);
  EXPECT_EQ(loginOutcome(reader.port(), "bob@holvane.test", "wrong"), Outcome::AuthRefused);
  EXPECT_EQ(loginOutcome(reader.port(), "alice@holvane.test", "secret"), Outcome::AuthRefused);
}

} // namespace
