#include "postprocess/Par2Digest.h"

#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

const EVP_MD *md5Algorithm() {
  static EVP_MD *md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

EVP_MD_CTX *newContext() {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  if (!ctx || EVP_DigestInit_ex2(ctx, md5Algorithm(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    throw std::runtime_error("MD5 is not available");
  }
  return ctx;
}

struct ThreadContext {
  EVP_MD_CTX *ctx = nullptr;
  ~ThreadContext() { EVP_MD_CTX_free(ctx); }
};

} // namespace

TPar2Digest Par2DigestFrom(const QByteArray &Bytes) {
  TPar2Digest d{};
  std::memcpy(d.data(), Bytes.constData(), size_t(qMin<qsizetype>(16, Bytes.size())));
  return d;
}

QByteArray Par2DigestBytes(const TPar2Digest &Digest) {
  return QByteArray(reinterpret_cast<const char *>(Digest.data()), 16);
}

QString Par2DigestHex(const TPar2Digest &Digest) {
  return QString::fromLatin1(Par2DigestBytes(Digest).toHex());
}

bool Par2DigestIsZero(const TPar2Digest &Digest) {
  for (const quint8 b : Digest) {
    if (b) {
      return false;
    }
  }
  return true;
}

TPar2Digest Par2Md5(const void *Data, size_t Len) {
  thread_local ThreadContext local;
  if (!local.ctx) {
    local.ctx = newContext();
  } else {
    EVP_DigestInit_ex2(local.ctx, nullptr, nullptr);
  }
  EVP_DigestUpdate(local.ctx, Data, Len);
  TPar2Digest d{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(local.ctx, d.data(), &n);
  return d;
}

TPar2Md5::TPar2Md5() : m_ctx(newContext()) {}
TPar2Md5::~TPar2Md5() {
  EVP_MD_CTX_free(m_ctx);
}

void TPar2Md5::update(const void *Data, size_t Len) {
  EVP_DigestUpdate(m_ctx, Data, Len);
}

TPar2Digest TPar2Md5::finish() {
  TPar2Digest d{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(m_ctx, d.data(), &n);
  EVP_DigestInit_ex2(m_ctx, nullptr, nullptr);
  return d;
}
