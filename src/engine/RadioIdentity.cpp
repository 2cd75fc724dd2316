/*
 * Keeps the facts of one update (the number and ESN at the start, whether the radio answered, the
 * OS code of a failed append) beside the recovery folder settings. Each radio's recovery file is
 * named by its ESN inside the folder. Records found in earlier folders are merged into it.
 * PlanRestore picks the number to write back, and the describe texts turn a RadioCondition into
 * advice.
 */
#include "engine/RadioIdentity.h"

#include <algorithm>
#include <filesystem>

#include "engine/RecoveryFile.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileSystem.h"
#include "platform/LogFolder.h"
#include "platform/SerialDevice.h"

namespace p25 {

// The folder settings are left alone: only what was learnt of the last radio is cleared.
void RadioIdentity::Reset() {
  serialAtStart_ = 0;
  esnAtStart_.clear();
  answered_ = false;
  writeError_ = 0;
}

void RadioIdentity::Started(int32_t serial, const std::string& esn) {
  // A 0 is never kept, and the ESN is recorded only together with a nonzero number.
  if (serial == 0) return;
  serialAtStart_ = serial;
  esnAtStart_ = esn;
}

namespace {

// Adds a separator only when the folder lacks one: "rec/" and "rec" both give the file inside rec.
std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const bool ended = folder.back() == '/' || folder.back() == PathSeparator();
  return ended ? folder + name : folder + PathSeparator() + name;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  // An empty folder is taken as "."; with the error_code form a missing path answers false instead
  // of throwing.
  return a == b || std::filesystem::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, error);
}

}  // namespace

std::string RadioIdentity::RecoveryPath(const std::string& esn) const { return InFolder(directory_, esn); }

void RadioIdentity::MakeRecoveryFolder() const {
  if (std::string ignored; !directory_.empty()) MakeFolder(directory_, ignored);
}

// Earlier folders that are empty, that equal this folder or one already visited, or that hold no
// readable file for this ESN are skipped. The contents found are joined in order, earlier first.
std::vector<std::pair<std::string, bool>> RadioIdentity::AdoptEarlierRecords(const std::string& esn) const {
  if (esn.empty()) return {};
  std::string found;
  std::vector<std::string> adopted;
  std::vector<std::string> seen = {directory_};
  for (const std::string& folder : earlier_) {
    const std::string path = InFolder(folder, esn);
    std::string contents;
    const bool again = std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameFolder(folder, s); });
    seen.push_back(folder);
    if (folder.empty() || again || !ReadWholeFile(path, contents)) continue;
    found += contents;
    // Each file's records end with a newline, so the next file's first record starts on its own
    // line.
    if (!found.empty() && found.back() != '\n') found += '\n';
    adopted.push_back(path);
  }
  if (adopted.empty()) return {};
  std::string here;
  // A file here that cannot be read is left as it is, and so are the others: nothing may be lost.
  if (!ReadWholeFile(RecoveryPath(esn), here) && FileMayExist(RecoveryPath(esn))) return {};
  // Earlier records go before the ones here, because the first record is the one restored.
  const bool moved = ReplaceDurably(RecoveryPath(esn), found + here);
  std::vector<std::pair<std::string, bool>> taken;
  // An earlier file is removed only after the merged file was written, so a failed write leaves
  // every copy in place.
  for (const std::string& path : adopted) taken.emplace_back(path, moved && RemoveFile(path));
  return taken;
}

// The OS code of a failed append stays in writeError_ for FailureAdvice.
bool RadioIdentity::SaveRecord(const std::string& esn, int32_t serial) {
  return AppendDurably(RecoveryPath(esn), FormatRecoveryRecord(serial), &writeError_);
}

RestorePlan RadioIdentity::PlanRestore(const std::string& esn) const {
  RestorePlan plan;
  if (esn.empty()) return plan;
  const std::string path = RecoveryPath(esn);
  std::string contents;
  // A file that is missing leaves keepFile false and no number.
  if (!ReadWholeFile(path, contents)) {
    // There but unreadable (locked, no permission): it may hold the only good copy.
    plan.keepFile = FileMayExist(path);
    return plan;
  }
  plan.fileRead = true;
  const KeptSerialNumber kept = ReadKeptSerialNumber(contents);
  if (kept.number) {
    plan.number = kept.number;
    return plan;
  }
  // Records of 0 keep nothing; a damaged record may have held the number.
  plan.keepFile = kept.damaged;
  // The start number goes back only to the radio whose ESN it was read with.
  if (serialAtStart_ != 0 && esn == esnAtStart_) plan.number = serialAtStart_;
  return plan;
}

std::optional<int32_t> RadioIdentity::RecoveryRecord(const std::string& esn) const {
  std::string contents;
  if (esn.empty() || !ReadWholeFile(RecoveryPath(esn), contents)) return std::nullopt;
  return ReadKeptSerialNumber(contents).number;
}

std::string RadioIdentity::DescribeRadio(const RadioCondition& condition, const std::string& esn) const {
  using Mode = RadioCondition::Mode;
  const std::optional<int32_t> record = RecoveryRecord(esn);
  // Without a readable record the number reported at the start stands in, which is 0 when none was
  // kept.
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
  // A failed append is reported before anything else, since it decides where the number can be
  // kept.
  if (writeError_ != 0)
    return "The recovery file " + RecoveryPath(esn) + " could not be written (" + SystemErrorText(writeError_) +
           "): let this user write to that folder, or choose another one (p25update-cli --recovery-dir), then "
           "update the radio again. " + DescribeRadio(condition, esn);
  // A port that never opened reached no radio: its reason is all there is to say.
  if (!condition.portOpened) return "Nothing was sent to the radio.";
  const bool atStart = condition.mode == RadioCondition::Mode::Untouched ||
                       condition.mode == RadioCondition::Mode::ConsoleAt9600;
  // A radio that an earlier, stopped update left running its FLASH code at a raised rate answers
  // neither the console nor 9600 baud until it is powered again.
  if (atStart && !answered_)
    return "If an earlier update of this radio was stopped part way, it may still be running its FLASH code: "
           "switch the radio off and on, then update it again.";
  // A radio that answered at the start, or that was changed, is described by its condition.
  return DescribeRadio(condition, esn);
}

}  // namespace p25
