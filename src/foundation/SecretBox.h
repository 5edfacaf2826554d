#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Protects short secrets (the proxy passwords) for the current user:
// AES-256-GCM under a random 256-bit key kept in a key file of mode 0600 in
// the data folder. A sealed value is Base64 text of a version byte, the
// 12-byte nonce, the cipher text and the 16-byte tag; the context (for
// example the settings key) is authenticated too, so a value moved to
// another key does not open. A value that does not open - tampered, sealed
// under another key, plain text from an older file - is never taken as the
// secret itself.
class SecretBox {
public:
  explicit SecretBox(const QString &keyFilePath);

  // Base64 text, or nothing when no key file can be read or created. The key
  // file is created (mode 0600) when it is missing or unusable; nothing
  // sealed under an unusable file could be opened anyway.
  std::optional<QString> seal(const QString &plain, const QString &context = QString()) const;
  // The plain text, or nothing when the value does not open. Never creates
  // the key file.
  std::optional<QString> open(const QString &sealed, const QString &context = QString()) const;

  QString keyFilePath() const { return m_keyFile; }

private:
  std::optional<QByteArray> readKey() const;
  std::optional<QByteArray> readOrCreateKey() const;

  QString m_keyFile;
};
