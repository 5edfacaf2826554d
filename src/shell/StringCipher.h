#pragma once

#include <QByteArray>
#include <QString>

// The provider's string cipher: AES-256-CBC whose key is the 32 characters of
// the lower-case hexadecimal MD5 digest of the pass phrase and whose IV is the
// first 16 characters of the hexadecimal MD5 digest of that key text. The
// plain text is zero-padded, the cipher text is Base64. The provider's
// services decipher with the same rule, so it cannot change; it protects
// nothing against anyone holding the pass phrase.

// Appends zero bytes up to the next multiple of BlockSize; a non-empty
// multiple stays as it is, an empty text becomes one block of zero bytes.
QByteArray PadWithZeros(const QByteArray &S, int BlockSize);

// The UTF-8 bytes of PlainText, enciphered, as Base64 text.
QString EncryptString(const QString &PlainText, const QString &PassPhrase);

// Everything before the first zero byte of the deciphered text (all of it
// when it holds none). Text that is not Base64 or not whole blocks gives
// garbage or an empty result; callers treat an empty result as missing.
QString DecryptString(const QString &CipherText, const QString &PassPhrase);

// An enciphered setting deciphered when it is first read, not when it is
// set: the cipher library is started only by a program that uses the value
// (the provider's keys, needed only with an account).
class DeferredDecipher {
public:
  DeferredDecipher() = default;
  DeferredDecipher(const QString &CipherText, const QString &PassPhrase)
      : m_cipherText(CipherText), m_passPhrase(PassPhrase) {}
  // DecryptString of the two, once.
  const QString &text() const;

private:
  QString m_cipherText;
  QString m_passPhrase;
  mutable QString m_text;
  mutable bool m_deciphered = false;
};
