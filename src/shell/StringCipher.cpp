/*
 * Enciphers and deciphers texts with OpenSSL through one routine, runCipher, which accepts whole
 * blocks only: EncryptString pads before it and DecryptString cuts the padding after it. A failure
 * inside runCipher comes out as an empty text, not as an error. The key material is derived anew
 * for each run; only DeferredDecipher remembers a result.
 */
#include "shell/StringCipher.h"

#include <QCryptographicHash>

#include <memory>
#include <openssl/evp.h>

namespace {

constexpr int BlockSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Key and IV texts of a pass phrase; wiped when they go.
struct KeyMaterial {
  QByteArray key;
  QByteArray iv;
  explicit KeyMaterial(const QString &passPhrase) {
    // The hexadecimal characters themselves serve as key bytes: 16 digest bytes become 32
    // characters, the 256 bits that AES-256 takes.
    key = QCryptographicHash::hash(passPhrase.toUtf8(), QCryptographicHash::Md5).toHex();
    iv = QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(BlockSize);
  }
  ~KeyMaterial() {
    key.fill('\0');
    iv.fill('\0');
  }
  // A copy would share the bytes, and fill would then detach and clear a new buffer instead of the
  // shared one.
  KeyMaterial(const KeyMaterial &) = delete;
  KeyMaterial &operator=(const KeyMaterial &) = delete;
};

// Runs the whole of input through AES-256-CBC without padding (input is
// whole blocks). Empty on any failure.
QByteArray runCipher(const QByteArray &input, const QString &passPhrase, bool encrypt) {
  if (input.isEmpty() || input.size() % BlockSize != 0) {
    return {};
  }
  const KeyMaterial material(passPhrase);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const auto *key = reinterpret_cast<const unsigned char *>(material.key.constData());
  const auto *iv = reinterpret_cast<const unsigned char *>(material.iv.constData());
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return {};
  }
  // The spare block is room for OpenSSL to write into; truncate then cuts the result to the length
  // really written.
  QByteArray out(input.size() + BlockSize, '\0');
  int written = 0;
  int last = 0;
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &written,
                       reinterpret_cast<const unsigned char *>(input.constData()),
                       int(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) {
    return {};
  }
  out.truncate(written + last);
  return out;
}

} // namespace

QByteArray PadWithZeros(const QByteArray &S, int BlockSize) {
  if (BlockSize <= 0) {
    return S;
  }
  const qsizetype rest = S.size() % BlockSize;
  if (!S.isEmpty() && rest == 0) {
    return S;
  }
  // 20 bytes with a block of 16 get 12 zeros; an empty text has rest 0 and gets 16.
  return S + QByteArray(BlockSize - rest, '\0');
}

QString EncryptString(const QString &PlainText, const QString &PassPhrase) {
  const QByteArray cipher =
      runCipher(PadWithZeros(PlainText.toUtf8(), BlockSize), PassPhrase, true);
  return QString::fromLatin1(cipher.toBase64());
}

QString DecryptString(const QString &CipherText, const QString &PassPhrase) {
  QByteArray plain = runCipher(QByteArray::fromBase64(CipherText.toLatin1()), PassPhrase, false);
  // A text that fills its blocks exactly has no zero to find and is kept whole.
  const qsizetype zero = plain.indexOf('\0');
  if (zero >= 0) {
    plain.truncate(zero);
  }
  return QString::fromUtf8(plain);
}

const QString &DeferredDecipher::text() const {
  // A flag, not a test for empty text, so a failed decipherment is not repeated at each read.
  if (!m_deciphered) {
    m_text = DecryptString(m_cipherText, m_passPhrase);
    m_deciphered = true;
  }
  return m_text;
}
