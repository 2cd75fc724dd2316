/*
 * Computes SHA-256 and HMAC-SHA-256 with OpenSSL's libcrypto, counting a call as done only when
 * the library returns success and reports exactly 32 bytes written.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/Digest.h"

namespace p25 {

bool Sha256(std::string_view data, Digest256& out) {
  out.fill(0);
  unsigned int length = 0;
  return EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr) == 1 &&
         length == out.size();
}

bool HmacSha256(std::string_view key, std::string_view data, Digest256& out) {
  out.fill(0);
  unsigned int length = 0;
  // HMAC takes the key's length as an int, hence the cast.
  return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), out.data(), &length) != nullptr &&
         length == out.size();
}

}  // namespace p25
