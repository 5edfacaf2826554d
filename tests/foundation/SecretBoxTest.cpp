/*
 * Checks sealing and opening of text under a key kept in a file. Sealing makes the key file when
 * it is missing or unusable; opening never does. A sealed value opens only with the same key file
 * and the same context string, and failure comes back as an empty optional.
 */
#include "foundation/SecretBox.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SecretBoxTest : public testing::Test {
protected:
  QTemporaryDir dir;
  // The order of the members matters: keyPath is built from dir, and box from keyPath.
  QString keyPath = dir.filePath("secret.key");
  SecretBox box{keyPath};
};

TEST_F(SecretBoxTest, MissingKeyFileIsCreatedPrivateOnSeal) {
  EXPECT_FALSE(box.open("AQIDBA==").has_value());
  EXPECT_FALSE(QFile::exists(keyPath)) << "opening never creates the key";
  ASSERT_TRUE(box.seal("x").has_value());
  ASSERT_TRUE(QFile::exists(keyPath));
  EXPECT_EQ(QFile(keyPath).size(), 32);
  // In Qt's permission bits this mask covers group and others, so only the owner has access.
  EXPECT_EQ(QFile::permissions(keyPath) & 0x0077, 0);
}

TEST_F(SecretBoxTest, RoundTrips) {
  for (const QString &plain : {QString(""), QString("hunter2"), QString::fromUtf8("pässwörd €")}) {
    const auto sealed = box.seal(plain, "Proxy_password");
    ASSERT_TRUE(sealed.has_value());
    // An empty text is contained in every string, so it is left out of this check.
    EXPECT_FALSE(sealed->contains(plain) && !plain.isEmpty());
    EXPECT_EQ(box.open(*sealed, "Proxy_password"), plain);
  }
  EXPECT_NE(box.seal("same"), box.seal("same")) << "a fresh nonce each time";
}

TEST_F(SecretBoxTest, ValuesThatDoNotOpenAreNothing) {
  const QString sealed = *box.seal("hunter2", "Proxy_password");
  QByteArray raw = QByteArray::fromBase64(sealed.toLatin1());
  // Changing one bit in the middle is enough to make opening fail.
  raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 1);
  const QString tampered = QString::fromLatin1(raw.toBase64());

  EXPECT_FALSE(box.open(tampered, "Proxy_password").has_value());
  EXPECT_FALSE(box.open(sealed, "HTTPProxy_password").has_value()) << "other context";
  EXPECT_FALSE(box.open("hunter2", "Proxy_password").has_value()) << "plain text";
  EXPECT_FALSE(box.open(sealed.left(10), "Proxy_password").has_value()) << "cut";

  QTemporaryDir other;
  const SecretBox otherBox(other.filePath("secret.key"));
  // Sealing first gives the other box a key file, so the next check fails on a different key and
  // not on a missing one.
  ASSERT_TRUE(otherBox.seal("y").has_value());
  EXPECT_FALSE(otherBox.open(sealed, "Proxy_password").has_value()) << "other key file";
}

TEST_F(SecretBoxTest, UnusableKeyFileIsReplaced) {
  QFile f(keyPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("short");
  f.close();
  const auto sealed = box.seal("abc");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(QFile(keyPath).size(), 32);
  EXPECT_EQ(box.open(*sealed), "abc");
}

} // namespace
