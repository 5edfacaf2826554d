#pragma once

#include <QByteArray>

#include <cstddef>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// A running MD5 digest (RFC 1321) of a file being written. Not copyable.
class TMd5Context {
public:
  TMd5Context();
  ~TMd5Context();
  TMd5Context(const TMd5Context &) = delete;
  TMd5Context &operator=(const TMd5Context &) = delete;

  void reset();
  // Continues from where Other stands (the same bytes fed so far).
  void copyFrom(const TMd5Context &Other);
  void update(const void *Data, size_t Len);
  // The 16 digest bytes; the context starts again afterwards.
  QByteArray finish();

private:
  EVP_MD_CTX *m_ctx;
};
