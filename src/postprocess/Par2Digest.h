#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// A 16-byte MD5 digest or PAR2 id.
using TPar2Digest = std::array<quint8, 16>;

TPar2Digest Par2DigestFrom(const QByteArray &Bytes); // first 16 bytes, zero-filled
QByteArray Par2DigestBytes(const TPar2Digest &Digest);
QString Par2DigestHex(const TPar2Digest &Digest); // 32 lower-case hex digits
bool Par2DigestIsZero(const TPar2Digest &Digest);

// MD5 of one buffer, through a context kept per thread (the block scan asks
// for one digest per block, so the context is not set up each time).
TPar2Digest Par2Md5(const void *Data, size_t Len);

// A running MD5 over pieces.
class TPar2Md5 {
public:
  TPar2Md5();
  ~TPar2Md5();
  TPar2Md5(const TPar2Md5 &) = delete;
  TPar2Md5 &operator=(const TPar2Md5 &) = delete;
  void update(const void *Data, size_t Len);
  TPar2Digest finish(); // starts again afterwards

private:
  EVP_MD_CTX *m_ctx;
};
