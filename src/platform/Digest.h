#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace p25 {

// SHA-256 and HMAC-SHA-256 from the system's own cryptography (libcrypto on Linux, CNG on Windows):
// the service history's chain and the images' fingerprints rest on them.
using Digest256 = std::array<uint8_t, 32>;

// False only when the system's cryptography refuses (then out is all zeros).
bool Sha256(std::string_view data, Digest256& out);
bool HmacSha256(std::string_view key, std::string_view data, Digest256& out);

// 64 lower-case hexadecimal digits.
std::string HexOf(const Digest256& digest);

}  // namespace p25
