/*
 * Keeps the system certificates and those of the last extra file in static variables behind one
 * mutex, and returns both lists joined.
 */
#include "foundation/TrustedCertificates.h"

#include <QSslConfiguration>

#include <mutex>
#include <optional>

QList<QSslCertificate> TrustedCertificates() {
  static std::mutex lock;
  static std::optional<QList<QSslCertificate>> system;
  static QString extraPath;
  static QList<QSslCertificate> extra;
  const QString path = qEnvironmentVariable("SSL_CERT_FILE");
  std::lock_guard guard(lock);
  if (!system) {
    system = QSslConfiguration::systemCaCertificates();
  }
  // An unset variable equals the initial null path, so no file is read then.
  if (path != extraPath) {
    extraPath = path;
    extra = path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path, QSsl::Pem);
  }
  return *system + extra;
}
