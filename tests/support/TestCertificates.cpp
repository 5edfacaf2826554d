/*
 * Builds a throwaway certificate chain with OpenSSL: a self-signed CA and a server certificate
 * signed by it, each with a new P-256 key. Every certificate goes through the same steps,
 * creation, then extensions, then signature, because the signature covers all that was set before
 * it. The CA must be complete first, since the server certificate takes its issuer name and key
 * identifier from it. Only the finished results are written out as PEM files; the CA's private key
 * stays in memory and is gone afterwards.
 */
#include "support/TestCertificates.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey() {
  return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Builds the extension from OpenSSL's configuration syntax, where a leading "critical," sets the
// critical flag. The context supplies both certificates because some values are computed: "hash"
// from the subject's public key, "keyid" from the issuer's key identifier.
bool addExtension(X509 *certificate, X509 *issuer, int nid, const QString &value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION *extension =
      X509V3_EXT_conf_nid(nullptr, &context, nid, value.toLatin1().constData());
  if (extension == nullptr) {
    return false;
  }
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding worked; -1
  // appends it at the end.
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for key, named commonName, valid from..until seconds from
// now, issued by issuer (itself when null); not signed yet.
Certificate makeCertificate(EVP_PKEY *key, const QString &commonName, qint64 from, qint64 until,
                            X509 *issuer) {
  Certificate certificate(X509_new(), &X509_free);
  X509 *c = certificate.get();
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(c, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial stays below 2^127 and needs no leading zero byte in its DER
  // form.
  serial[0] &= 0x7f;
  BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c));
  BN_free(number);
  // Offsets count from the present, so -3600 makes the certificate valid since an hour ago.
  X509_gmtime_adj(X509_getm_notBefore(c), long(from));
  X509_gmtime_adj(X509_getm_notAfter(c), long(until));
  X509_NAME *name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(
      name, "CN", MBSTRING_UTF8,
      reinterpret_cast<const unsigned char *>(commonName.toUtf8().constData()), -1, -1, 0);
  // A verifier finds the CA by this name, so it must equal the CA's subject; without an issuer the
  // certificate names itself.
  X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(c, key);
  return certificate;
}

bool sign(X509 *certificate, EVP_PKEY *key) {
  return X509_sign(certificate, key, EVP_sha256()) > 0;
}

bool writePem(const QString &path, X509 *certificate, EVP_PKEY *key) {
  FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (file == nullptr) {
    return false;
  }
  // A non-null certificate decides what is written, and key is then ignored. The private key goes
  // out unencrypted, without a passphrase.
  const bool ok = certificate != nullptr
                      ? PEM_write_X509(file, certificate) == 1
                      : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose comes first so that the file is closed even after a failed write; its own result counts
  // because buffered data may fail only then.
  return std::fclose(file) == 0 && ok;
}

} // namespace

bool writeTestCertificates(const QString &dir, const TestCertificate &wanted, QString *error) {
  auto fail = [error](const QString &what) {
    if (error != nullptr) {
      *error = QStringLiteral("test certificate: ") + what;
    }
    return false;
  };
  const Key caKey = newKey();
  const Key serverKey = newKey();
  if (!caKey || !serverKey) {
    return fail(QStringLiteral("no EC key"));
  }
  // Valid from a day ago for seven days ahead, which encloses the server's default span of one
  // hour ago to three days ahead.
  const Certificate ca =
      makeCertificate(caKey.get(), QStringLiteral("Zendrik Test CA"), -86400, 7 * 86400, nullptr);
  if (!addExtension(ca.get(), ca.get(), NID_basic_constraints,
                    QStringLiteral("critical,CA:TRUE")) ||
      !addExtension(ca.get(), ca.get(), NID_key_usage,
                    QStringLiteral("critical,keyCertSign,cRLSign")) ||
      !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, QStringLiteral("hash")) ||
      !sign(ca.get(), caKey.get())) {
    return fail(QStringLiteral("cannot make the CA"));
  }
  const Certificate server = makeCertificate(serverKey.get(), wanted.commonName, wanted.validFrom,
                                             wanted.validUntil, ca.get());
  QStringList names;
  for (const QString &dns : wanted.dnsNames) {
    names << QStringLiteral("DNS:") + dns;
  }
  for (const QString &ip : wanted.ipAddresses) {
    names << QStringLiteral("IP:") + ip;
  }
  if (!addExtension(server.get(), ca.get(), NID_basic_constraints,
                    QStringLiteral("critical,CA:FALSE")) ||
      !addExtension(server.get(), ca.get(), NID_key_usage,
                    QStringLiteral("critical,digitalSignature,keyEncipherment")) ||
      !addExtension(server.get(), ca.get(), NID_ext_key_usage, QStringLiteral("serverAuth")) ||
      !addExtension(server.get(), ca.get(), NID_authority_key_identifier,
                    QStringLiteral("keyid")) ||
      (!names.isEmpty() &&
       !addExtension(server.get(), ca.get(), NID_subject_alt_name, names.join(QLatin1Char(',')))) ||
      !sign(server.get(), caKey.get())) {
    return fail(QStringLiteral("cannot make the server certificate"));
  }
  const QDir folder(dir);
  // Stops at the first file that fails; those written before it stay in the folder.
  if (!writePem(folder.filePath(QStringLiteral("ca.pem")), ca.get(), nullptr) ||
      !writePem(folder.filePath(QStringLiteral("server.pem")), server.get(), nullptr) ||
      !writePem(folder.filePath(QStringLiteral("server.key")), nullptr, serverKey.get())) {
    return fail(QStringLiteral("cannot write into ") + dir);
  }
  return true;
}

} // namespace testsupport
