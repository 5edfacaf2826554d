#pragma once

#include <QList>
#include <QSslCertificate>

// The CAs a TLS peer of the program is verified against: the system's store
// plus the PEM file named by SSL_CERT_FILE (how tests trust their own CA).
// Read once per value of SSL_CERT_FILE; any thread.
QList<QSslCertificate> TrustedCertificates();
