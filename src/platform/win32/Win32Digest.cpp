#include <windows.h>
// clang-format off: bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
// clang-format on

#include <algorithm>

#include "platform/Digest.h"

namespace p25 {

namespace {

// One pass of CNG's SHA-256, keyed (HMAC) when a key is given.
bool Hash(const std::string_view* key, std::string_view data, Digest256& out) {
  out.fill(0);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                  key != nullptr ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0) < 0)
    return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  auto* secret = key != nullptr ? reinterpret_cast<PUCHAR>(const_cast<char*>(key->data())) : nullptr;
  const ULONG secretSize = key != nullptr ? static_cast<ULONG>(key->size()) : 0;
  bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, secret, secretSize, 0) >= 0;
  // BCryptHashData takes at most a ULONG at a time.
  for (size_t done = 0; ok && done < data.size();) {
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(data.size() - done, 1u << 30));
    ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + done)), chunk, 0) >= 0;
    done += chunk;
  }
  if (ok) ok = BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0) >= 0;
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) out.fill(0);
  return ok;
}

}  // namespace

bool Sha256(std::string_view data, Digest256& out) { return Hash(nullptr, data, out); }

bool HmacSha256(std::string_view key, std::string_view data, Digest256& out) { return Hash(&key, data, out); }

}  // namespace p25
