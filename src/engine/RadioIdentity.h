#pragma once
// What the updater knows of the radio it updates, and the rules that follow from it: where the radio's
// serial number is kept, which number goes back after the update, whether the radio after the restart
// is the same one, and the state the update left the radio in. It needs no radio: the steps hand it
// what the radio answered, and tests hand it the facts.
#include <cstdint>
#include <optional>
#include <string>

#include "radio/RadioLink.h"

namespace p25 {

class RadioIdentity {
public:
  // Where the recovery files go; empty means the current directory.
  void SetRecoveryDirectory(const std::string& folder) { directory_ = folder; }
  // A new update: nothing is known of the radio yet.
  void Reset();
  // The radio answered a request at the start of this update.
  void Answered() { answered_ = true; }
  // What this radio reported at the start: the only number besides the recovery file's first record
  // that may be written back into it (a number 0 is nothing to keep).
  void Started(int32_t serial, const std::string& esn);

  std::string RecoveryPath(const std::string& esn) const;
  // The first complete record of the radio's recovery file, if it can be read.
  std::optional<int32_t> RecoveryRecord(const std::string& esn) const;
  // Appends the number to the radio's recovery file; on failure the OS's code is kept.
  bool SaveRecord(const std::string& esn, int32_t serial);
  // The OS's code for this update's failed append; 0 when none failed.
  uint32_t WriteError() const { return writeError_; }
  // The number to write back after the restart: the file's first complete record; in a file without
  // one, the number this same radio reported at the start. keepFile tells whether the file must stay.
  std::optional<int32_t> NumberToRestore(const std::string& esn, bool& keepFile) const;

  // The state the update left the radio in and what to do next, in plain words.
  std::string DescribeRadio(const RadioCondition& condition, const std::string& esn) const;
  // After a failed update: what the technician should do about it.
  std::string FailureAdvice(const RadioCondition& condition, const std::string& esn) const;

private:
  std::string directory_;
  int32_t serialAtStart_ = 0;
  std::string esnAtStart_;
  bool answered_ = false;
  uint32_t writeError_ = 0;
};

// The same-radio check after the restart, read by read: the radio is the same once a read gives the
// number it had; reads that all failed say nothing about which radio is there.
class SameRadioCheck {
public:
  explicit SameRadioCheck(int32_t expected) : expected_(expected) {}
  // One read: whether the radio answered, and the number as it stands after the read. True once the
  // radio is known to be the same.
  bool Read(bool answered, uint32_t number) {
    answered_ = answered_ || answered;
    return static_cast<int32_t>(number) == expected_;
  }
  // After reads that never matched: a radio answered, so the kept number is another radio's.
  bool OtherRadio() const { return answered_; }

private:
  int32_t expected_;
  bool answered_ = false;
};

}  // namespace p25
