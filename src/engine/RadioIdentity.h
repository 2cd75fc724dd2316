#pragma once
// What the updater knows of the radio it updates, and the rules that follow from it: where the radio's
// serial number is kept, which number goes back after the update, whether the radio after the restart
// is the same one, and the state the update left the radio in. It needs no radio: the steps hand it
// what the radio answered, and tests hand it the facts.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "radio/RadioLink.h"

namespace p25 {

// What RestoreSerial writes back and whether the recovery file must stay.
struct RestorePlan {
  std::optional<int32_t> number;  // never 0
  bool fileRead = false;          // the recovery file was there and read
  bool keepFile = false;          // it may hold the only good copy, whatever the radio reports
};

class RadioIdentity {
public:
  // Where the recovery files go; empty means the current directory. A radio's record found in one of
  // the earlier folders (where earlier versions, or another way of starting, kept it) is used and moved
  // into this folder.
  void SetRecoveryDirectory(const std::string& folder, std::vector<std::string> earlier = {}) {
    directory_ = folder;
    earlier_ = std::move(earlier);
  }
  const std::string& RecoveryDirectory() const { return directory_; }
  // Creates the recovery folder if it is not there yet; a failure shows in the append that follows.
  void MakeRecoveryFolder() const;
  // A new update: nothing is known of the radio yet.
  void Reset();
  // The radio answered a request at the start of this update.
  void Answered() { answered_ = true; }
  bool HasAnswered() const { return answered_; }
  // What this radio reported at the start: the only number besides the recovery file's first record
  // that may be written back into it (a number 0 is nothing to keep).
  void Started(int32_t serial, const std::string& esn);

  int32_t SerialNumberAtStart() const { return serialAtStart_; }

  std::string RecoveryPath(const std::string& esn) const;
  // The number the radio's recovery file keeps (its first record of a number), if it can be read.
  std::optional<int32_t> RecoveryRecord(const std::string& esn) const;
  // Moves the radio's records kept in the earlier folders to the front of its file here: they are
  // older than any record written here, and the first record is the one restored. Answers each earlier
  // file whose records were taken, and whether it was moved (and so removed).
  std::vector<std::pair<std::string, bool>> AdoptEarlierRecords(const std::string& esn) const;
  // Appends the number to the radio's recovery file; on failure the OS's code is kept.
  bool SaveRecord(const std::string& esn, int32_t serial);
  // The OS's code for this update's failed append; 0 when none failed.
  uint32_t WriteError() const { return writeError_; }
  // The number to write back after the restart: the file's first record of a number; in a file without
  // one, the number this same radio reported at the start. 0 is never a number to write back.
  RestorePlan PlanRestore(const std::string& esn) const;

  // The state the update left the radio in and what to do next, in plain words.
  std::string DescribeRadio(const RadioCondition& condition, const std::string& esn) const;
  // After a failed update: what the technician should do about it.
  std::string FailureAdvice(const RadioCondition& condition, const std::string& esn) const;

private:
  std::string directory_;
  std::vector<std::string> earlier_;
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
