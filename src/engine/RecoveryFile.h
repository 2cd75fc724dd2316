#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace p25 {

// Records of a radio's serial number, one line each: "P25SN <serial> <check>\n", the check being a CRC
// of the text before it. A record cut short by a crash never passes its check, so it is never
// mistaken for a serial number; the first complete record is the one restored.
std::string FormatRecoveryRecord(int32_t serialNumber);
std::optional<int32_t> FirstRecoveryRecord(const std::string& contents);

// What a recovery file keeps: its first complete record of a number other than 0 (a record of 0, from
// a radio that had none, keeps nothing), and whether any of it is not a whole record (a damaged record
// may have held the number, so such a file is never thrown away for holding no number).
struct KeptSerialNumber {
  std::optional<int32_t> number;
  bool damaged = false;
};
KeptSerialNumber ReadKeptSerialNumber(const std::string& contents);

}  // namespace p25
