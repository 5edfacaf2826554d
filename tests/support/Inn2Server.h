#pragma once

#include "support/GeneratedPosting.h"

#include <QString>

// Debian's inn2 on 127.0.0.1 as a real news server for integration tests and
// benchmarks. scripts/start-inn2.sh installs it (scripts/run-tests.sh does
// that before the suite) and starts it; ensureRunning() starts an installed
// server that is not running and never installs anything itself.
//
//   QString why;
//   if (!Inn2Server::ensureRunning(&why)) GTEST_SKIP() << why;
//   ASSERT_TRUE(Inn2Server::post(posting, group, &why)) << why;
//   connect to 127.0.0.1:Inn2Server::port() ...
namespace Inn2Server {

// INN_PORT, default 1119.
quint16 port();
// False with the reason when inn2 is not installed or does not answer.
bool ensureRunning(QString *why);
// Posts every part of the generated posting to group (created by the start
// script) through POST; parts inn2 holds already count as posted. Every
// article must stay under inn2's maxartsize (1,000,000 bytes by default).
bool post(const testsupport::GeneratedPosting &posting, const QString &group, QString *why);

} // namespace Inn2Server
