// Owning handles of OpenSSL objects, freed with OpenSSL's own functions.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

namespace alipay {

// Each deleter calls OpenSSL's own free function, so a unique_ptr releases its object on every
// return path.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
// EVP_MD_CTX_free also releases the key context that EVP_DigestSignInit or EVP_DigestVerifyInit
// hands out through the same digest context.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace alipay
