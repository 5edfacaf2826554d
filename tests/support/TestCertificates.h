#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// A server certificate for the loopback TLS tests (EC P-256, SHA-256), signed
// by a CA made with it. The defaults give one that verifies for "localhost"
// and 127.0.0.1 against that CA; tests change a field to get a certificate
// that must be refused (another host name, a validity in the past).
struct TestCertificate {
  QString commonName = QStringLiteral("localhost");
  QStringList dnsNames{QStringLiteral("localhost")};
  QStringList ipAddresses{QStringLiteral("127.0.0.1")};
  // Validity, in seconds from now.
  qint64 validFrom = -3600;
  qint64 validUntil = 3 * 86400;
};

// Writes ca.pem (the signing CA), server.pem and server.key into dir. False
// with error set when something could not be made or written.
bool writeTestCertificates(const QString &dir, const TestCertificate &certificate,
                           QString *error = nullptr);

} // namespace testsupport
