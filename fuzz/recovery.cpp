// Arbitrary recovery-file contents: parsing never crashes, a record it accepts formats back to
// itself, and the number kept is never 0.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/RecoveryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  const auto first = p25::FirstRecoveryRecord(contents);
  if (first && p25::FirstRecoveryRecord(p25::FormatRecoveryRecord(*first)) != first) std::abort();
  // The number kept is never 0, and is the first record when that holds a number.
  const p25::KeptSerialNumber kept = p25::ReadKeptSerialNumber(contents);
  if (kept.number == 0 || (first && *first != 0 && kept.number != first)) std::abort();
  return 0;
}
