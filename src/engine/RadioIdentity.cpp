#include "engine/RadioIdentity.h"

#include "engine/RecoveryFile.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileSystem.h"
#include "platform/SerialDevice.h"

namespace p25 {

void RadioIdentity::Reset() {
  serialAtStart_ = 0;
  esnAtStart_.clear();
  answered_ = false;
  writeError_ = 0;
}

void RadioIdentity::Started(int32_t serial, const std::string& esn) {
  if (serial == 0) return;
  serialAtStart_ = serial;
  esnAtStart_ = esn;
}

std::string RadioIdentity::RecoveryPath(const std::string& esn) const {
  if (directory_.empty()) return esn;
  const bool ended = directory_.back() == '/' || directory_.back() == PathSeparator();
  return ended ? directory_ + esn : directory_ + PathSeparator() + esn;
}

bool RadioIdentity::SaveRecord(const std::string& esn, int32_t serial) {
  return AppendDurably(RecoveryPath(esn), FormatRecoveryRecord(serial), &writeError_);
}

std::optional<int32_t> RadioIdentity::NumberToRestore(const std::string& esn, bool& keepFile) const {
  keepFile = false;
  if (esn.empty()) return std::nullopt;
  const std::string path = RecoveryPath(esn);
  std::string contents;
  if (!ReadWholeFile(path, contents)) {
    // There but unreadable (locked, no permission): it may hold the only good copy.
    keepFile = FileMayExist(path);
    return std::nullopt;
  }
  if (auto saved = FirstRecoveryRecord(contents)) return saved;
  keepFile = true;
  if (serialAtStart_ != 0 && esn == esnAtStart_) return serialAtStart_;
  return std::nullopt;
}

std::optional<int32_t> RadioIdentity::RecoveryRecord(const std::string& esn) const {
  std::string contents;
  if (esn.empty() || !ReadWholeFile(RecoveryPath(esn), contents)) return std::nullopt;
  return FirstRecoveryRecord(contents);
}

std::string RadioIdentity::DescribeRadio(const RadioCondition& condition, const std::string& esn) const {
  using Mode = RadioCondition::Mode;
  const std::optional<int32_t> record = RecoveryRecord(esn);
  const int32_t kept = record ? *record : serialAtStart_;
  const std::string number = std::to_string(kept);
  if (condition.mode == Mode::Restarted && condition.erased) {
    if (condition.serialWritten) return "The radio restarted with its new firmware and its serial number was written back.";
    if (kept == 0) return "The radio restarted with its new firmware; it had no serial number to restore.";
    return "The radio restarted with its new firmware, but its serial number was not restored: update it again to "
           "restore serial number " + number + ".";
  }
  if (condition.erased) {
    std::string text = "Some images were erased: the radio will not work until an update completes; ";
    if (kept == 0) return text + "it had no serial number to keep.";
    if (record) return text + "its serial number " + number + " is kept in " + RecoveryPath(esn) + ".";
    return text + "note its serial number " + number + ", which could not be kept in a file.";
  }
  switch (condition.mode) {
    case Mode::Untouched: return "The radio was not changed.";
    case Mode::ConsoleAt9600:
      return "The radio was not changed; only its console was set to 9600 baud (switching it off and on sets it back).";
    case Mode::BootLoader:
      return "The radio is in its boot loader and its firmware was not changed: switch the radio off and on before "
             "updating it again.";
    case Mode::FlashCode:
      return "The radio is running the FLASH code at " + std::to_string(condition.flashCodeRate) +
             " baud and its firmware was not changed: switch the radio off and on before updating it again.";
    case Mode::Restarted: return "The radio restarted; its firmware was not changed.";
  }
  return {};
}

std::string RadioIdentity::FailureAdvice(const RadioCondition& condition, const std::string& esn) const {
  if (writeError_ != 0)
    return "The recovery file " + RecoveryPath(esn) + " could not be written (" + SystemErrorText(writeError_) +
           "): start the updater in a folder you may write to, then update the radio again. " +
           DescribeRadio(condition, esn);
  // A port that never opened reached no radio: its reason is all there is to say.
  if (!condition.portOpened) return "Nothing was sent to the radio.";
  const bool atStart = condition.mode == RadioCondition::Mode::Untouched ||
                       condition.mode == RadioCondition::Mode::ConsoleAt9600;
  // A radio that an earlier, stopped update left running its FLASH code at a raised rate answers
  // neither the console nor 9600 baud until it is powered again.
  if (atStart && !answered_)
    return "If an earlier update of this radio was stopped part way, it may still be running its FLASH code: "
           "switch the radio off and on, then update it again.";
  return DescribeRadio(condition, esn);
}

}  // namespace p25
