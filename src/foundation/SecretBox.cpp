/*
 * Seals short texts with AES-256-GCM through OpenSSL and opens them again, with a key held in a
 * file. Both directions build the same authenticated data from a fixed prefix and the caller's
 * context, and agree on one byte layout, so a change on one side needs the same change on the
 * other. Sealing may create the key file; opening only reads it. The key is read anew for each
 * call and failures come back as an empty optional.
 */
#include "foundation/SecretBox.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr char kVersion = 1;
// Goes in front of the context in the authenticated data. Values already sealed stop opening if
// this text changes.
const QByteArray kPurpose("Zendrik SecretBox v1|");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() {
  return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char *bytes(const QByteArray &a) {
  return reinterpret_cast<const unsigned char *>(a.constData());
}

unsigned char *bytes(QByteArray &a) {
  return reinterpret_cast<unsigned char *>(a.data());
}

} // namespace

SecretBox::SecretBox(const QString &keyFilePath) : m_keyFile(keyFilePath) {}

std::optional<QByteArray> SecretBox::readKey() const {
  QFile file(m_keyFile);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // Asking for one byte more than the key size reveals a file that is too long: 33 bytes come back
  // and the key is refused, just as a short one is.
  const QByteArray key = file.read(kKeySize + 1);
  if (key.size() != kKeySize) {
    return std::nullopt;
  }
  // Keep the key private even when someone loosened the file's mode.
  constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Qt may report the current user's rights as ReadUser and WriteUser besides the owner bits, so
  // these do not count as loosened.
  if ((file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0) {
    file.setPermissions(ownerOnly);
  }
  return key;
}

std::optional<QByteArray> SecretBox::readOrCreateKey() const {
  if (auto key = readKey()) {
    return key;
  }
  QByteArray key(kKeySize, Qt::Uninitialized);
  if (RAND_bytes(bytes(key), kKeySize) != 1) {
    return std::nullopt;
  }
  AtomicFileWriter out(m_keyFile);
  // The permissions are set before the key is written, so its bytes do not go into a file with a
  // wider mode.
  if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      !out.write(key) || !out.commit()) {
    return std::nullopt;
  }
  return key;
}

std::optional<QString> SecretBox::seal(const QString &plain, const QString &context) const {
  const auto key = readOrCreateKey();
  if (!key) {
    return std::nullopt;
  }
  // GCM breaks down when a nonce repeats under one key, so each call draws a new one. Sealing the
  // same text twice therefore gives different results.
  QByteArray nonce(kNonceSize, Qt::Uninitialized);
  if (RAND_bytes(bytes(nonce), kNonceSize) != 1) {
    return std::nullopt;
  }
  const QByteArray text = plain.toUtf8();
  const QByteArray aad = kPurpose + context.toUtf8();
  QByteArray cipher(text.size() + 16, Qt::Uninitialized);
  QByteArray tag(kTagSize, Qt::Uninitialized);
  CipherCtx ctx = newCtx();
  int len = 0;
  int total = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce set. The update without an output buffer feeds the authenticated data, which must
  // come before the text.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes(cipher), &len, bytes(text), int(text.size())) != 1) {
    return std::nullopt;
  }
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + total, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
    return std::nullopt;
  }
  total += len;
  cipher.truncate(total);
  // A 10-byte text gives 1 + 12 + 10 + 16 = 39 bytes, or 52 Base64 characters.
  const QByteArray blob = QByteArray(1, kVersion) + nonce + cipher + tag;
  return QString::fromLatin1(blob.toBase64());
}

std::optional<QString> SecretBox::open(const QString &sealed, const QString &context) const {
  const auto decoded = QByteArray::fromBase64Encoding(sealed.trimmed().toLatin1(),
                                                      QByteArray::Base64Encoding |
                                                          QByteArray::AbortOnBase64DecodingErrors);
  // 29 bytes are the least a sealed value can have: that is an empty text, with version, nonce and
  // tag alone.
  if (!decoded || decoded.decoded.size() < 1 + kNonceSize + kTagSize ||
      decoded.decoded.at(0) != kVersion) {
    return std::nullopt;
  }
  const auto key = readKey();
  if (!key) {
    return std::nullopt;
  }
  const QByteArray &blob = decoded.decoded;
  const QByteArray nonce = blob.mid(1, kNonceSize);
  QByteArray tag = blob.right(kTagSize);
  const QByteArray cipher = blob.mid(1 + kNonceSize, blob.size() - 1 - kNonceSize - kTagSize);
  const QByteArray aad = kPurpose + context.toUtf8();
  QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
  CipherCtx ctx = newCtx();
  int len = 0;
  int total = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(*key), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, bytes(cipher), int(cipher.size())) != 1) {
    return std::nullopt;
  }
  total = len;
  // The text decrypted so far is unverified. Only the final call compares the tag, so plain must
  // not be used before it succeeds.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + total, &len) != 1) {
    return std::nullopt; // tampered, or sealed under another key or context
  }
  total += len;
  plain.truncate(total);
  return QString::fromUtf8(plain);
}
