#include "engine/decode/Md5Context.h"

#include <new>
#include <openssl/evp.h>

TMd5Context::TMd5Context() : m_ctx(EVP_MD_CTX_new()) {
  if (!m_ctx)
    throw std::bad_alloc();
  reset();
}

TMd5Context::~TMd5Context() {
  EVP_MD_CTX_free(m_ctx);
}

void TMd5Context::reset() {
  EVP_DigestInit_ex(m_ctx, EVP_md5(), nullptr);
}

void TMd5Context::copyFrom(const TMd5Context &Other) {
  if (EVP_MD_CTX_copy_ex(m_ctx, Other.m_ctx) != 1)
    throw std::bad_alloc();
}

void TMd5Context::update(const void *Data, size_t Len) {
  if (Len > 0)
    EVP_DigestUpdate(m_ctx, Data, Len);
}

QByteArray TMd5Context::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(m_ctx, digest, &len);
  reset();
  return QByteArray(reinterpret_cast<const char *>(digest), int(len));
}
