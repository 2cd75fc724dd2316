/*
 * Turns a digest into lower-case hexadecimal, high nibble first: byte 0xA5 becomes "a5", 64
 * characters in all.
 */
#include "platform/Digest.h"

namespace p25 {

std::string HexOf(const Digest256& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

}  // namespace p25
