// The radio's identity: serial number and ESN, the recovery file, the same-radio check and the
// restore of the serial number after the update.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/EngineCatalogue.h"
#include "engine/RecoveryFile.h"
#include "engine/UpdateEngine.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileSystem.h"
#include "platform/LogFolder.h"
#include "radio/RadioLink.h"

namespace p25 {

namespace {
constexpr char kNoSerialQuestion[] =
    "Update has not been able to read a serial number from the target radio,"
    " would you like to continue to download this update anyway?  "
    "Make sure the target is set to 9600 BAUD. If the target is in Boot Mode, then select \"Yes\"";
constexpr char kNotRestoredNotice[] =
    "The radio's previous settings could not be restored. Please verify the radio's serial number "
    "reported at the end of the update.";
constexpr char kCheckSerialText[] =
    "Update completed, but the radio's settings were not restored: check the radio's serial number. "
    "The update may have to be restarted";
constexpr char kRestoringText[] = "Restoring the radio's settings failed";
constexpr char kNoEsnText[] = "Unable to read the radio's ESN, so its serial number can not be saved";
constexpr int kIdentityReads = 3;
}  // namespace

namespace {
std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const bool ended = folder.back() == '/' || folder.back() == PathSeparator();
  return ended ? folder + name : folder + PathSeparator() + name;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return a == b || std::filesystem::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, error);
}
}  // namespace

std::string UpdateEngine::RecoveryPath() const { return InFolder(recoveryDirectory_, radioEsn); }

// Records of this radio kept elsewhere come first in its file here: they are older than any record
// written here, and the first record is the one restored.
void UpdateEngine::AdoptEarlierRecords() {
  if (radioEsn.empty()) return;
  std::string found;
  std::vector<std::string> adopted;
  std::vector<std::string> seen = {recoveryDirectory_};
  for (const std::string& folder : earlierRecoveryDirectories_) {
    const std::string path = InFolder(folder, radioEsn);
    std::string contents;
    const bool again = std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameFolder(folder, s); });
    seen.push_back(folder);
    if (folder.empty() || again || !ReadWholeFile(path, contents)) continue;
    found += contents;
    if (!found.empty() && found.back() != '\n') found += '\n';
    adopted.push_back(path);
  }
  if (adopted.empty()) return;
  std::string here;
  // A file here that cannot be read is left as it is, and so are the others: nothing may be lost.
  if (!ReadWholeFile(RecoveryPath(), here) && FileMayExist(RecoveryPath())) return;
  const bool moved = ReplaceDurably(RecoveryPath(), found + here);
  for (const std::string& path : adopted) {
    movedFrom_ = path;
    observer_->RecoveryFileAction(*this, RecoveryAction::MovedHere, moved && RemoveFile(path));
  }
}

StepResult UpdateEngine::StepIdentify(const PathRow&) {
  if (values_.selectedPortIndex < 0 || values_.selectedPortIndex >= ports_.Size())
    return StepResult::Failure(FailureDetail("Invalid communications port name"));
  if (values_.selectedBaudIndex < 0 || values_.selectedBaudIndex >= kBaudRateCount)
    return StepResult::Failure(FailureDetail("Invalid baud rate selected"));
  if (!link_.Connect(DeviceName())) return StepResult::Failure(FailureDetail::LinkTextOnly());
  uint32_t serial = static_cast<uint32_t>(radioSerialNumber);
  if (!link_.ReadSerialNumber(serial)) {
    radioEsn.clear();
    return StepResult::SuccessNoting("Radio not responding");
  }
  radioSerialNumber = static_cast<int32_t>(serial);
  radioAnswered_ = true;
  std::string esn;
  bool gotEsn = false;
  for (int read = 0; read < kIdentityReads && !gotEsn; ++read) gotEsn = link_.ReadEsn(esn);
  std::string note;
  if (gotEsn) {
    radioEsn = esn;
    if (esnClaim_) {
      if (const std::string refusal = esnClaim_(radioEsn); !refusal.empty())
        return StepResult::Failure(FailureDetail(refusal));
    }
  } else if (radioSerialNumber != 0 && radioEsn.empty()) {
    // Without an ESN the number has no file to live in: it would exist only in this process, and an
    // erase followed by a crash or power cut would lose it for good.
    return StepResult::Failure(FailureDetail(kNoEsnText));
  } else {
    note = "Radio not responding";
  }
  if (radioSerialNumber != 0) {
    serialAtStart_ = radioSerialNumber;
    esnAtStart_ = radioEsn;
  }
  return StepResult::SuccessNoting(note);
}

StepResult UpdateEngine::StepSaveRecovery(const PathRow&) {
  if (radioEsn.empty()) return StepResult::Success();
  // The user's own folder may not be there yet; a failure shows in the append.
  if (std::string ignored; !recoveryDirectory_.empty()) MakeFolder(recoveryDirectory_, ignored);
  AdoptEarlierRecords();
  const bool saved = AppendDurably(RecoveryPath(), FormatRecoveryRecord(radioSerialNumber), &recoveryWriteError_);
  observer_->RecoveryFileAction(*this, RecoveryAction::Appended, saved);
  if (!saved) return StepResult::Failure(FailureDetail("Can not write to drive"));
  return StepResult::Success();
}

StepResult UpdateEngine::StepCheckSerial(const PathRow&) {
  // The retry count is cleared when an update starts, not here: clearing it on every pass would let a
  // radio that refuses every rate loop for ever instead of failing after three raises.
  if (radioSerialNumber != 0) return StepResult::Success();
  ++serialPromptCount;
  if (serialPromptCount > 1) return StepResult::Success();
  host_.StopTimer(kUpdateTimer);
  const bool yes = host_.AskYesNo(kNoSerialQuestion);
  host_.StartTimer(kUpdateTimer, kUpdateTimerPeriodMs);
  if (yes) return StepResult::To(UpdateState::Identify);
  return StepResult::Failure(FailureDetail("Update process stopped by user"));
}

bool UpdateEngine::SameRadioCheck() {
  uint32_t scratch = 0;
  bool answered = false;
  for (int read = 0; read < kIdentityReads; ++read) {
    if (link_.ReadSerialNumber(scratch)) answered = true;
    if (static_cast<int32_t>(scratch) == radioSerialNumber) return true;
  }
  // A different radio: the saved number is not this radio's. Reads that all failed say nothing about
  // which radio is there, and the file may hold the only good copy of the number.
  if (answered && !radioEsn.empty())
    observer_->RecoveryFileAction(*this, RecoveryAction::RemovedOtherRadio, RemoveFile(RecoveryPath()));
  return false;
}

// The number to write back after the reboot: the file's first record of a number; in a file without
// one, the number this same radio reported at the start. 0 is never a number to write back.
UpdateEngine::RestorePlan UpdateEngine::PlanRestore() const {
  RestorePlan plan;
  if (radioEsn.empty()) return plan;
  std::string contents;
  if (!ReadWholeFile(RecoveryPath(), contents)) {
    // There but unreadable (locked, no permission): it may hold the only good copy.
    plan.keepFile = FileMayExist(RecoveryPath());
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
  if (serialAtStart_ != 0 && radioEsn == esnAtStart_) plan.number = serialAtStart_;
  return plan;
}

StepResult UpdateEngine::StepRestoreSerial(const PathRow&) {
  // The ESN read after the reboot may be the first to name this radio's file.
  AdoptEarlierRecords();
  const RestorePlan plan = PlanRestore();
  // A file that held only records of 0 had nothing to restore; a missing or damaged one may have had.
  const bool restored = plan.number || (plan.fileRead && !plan.keepFile);
  if (plan.number) {
    radioSerialNumber = *plan.number;
    const bool written = link_.SetSerialNumber(static_cast<uint32_t>(radioSerialNumber));
    observer_->RecoveryFileAction(*this, RecoveryAction::Restored, written);
    if (!written) return StepResult::Failure(FailureDetail("Target Radio Not Responding"));
  } else if (!restored) {
    host_.StopTimer(kUpdateTimer);
    host_.ShowMessage(kNotRestoredNotice);
    host_.StartTimer(kUpdateTimer, kUpdateTimerPeriodMs);
  }
  uint32_t reported = static_cast<uint32_t>(radioSerialNumber);
  if (!link_.ReadSerialNumber(reported)) return StepResult::Failure(FailureDetail("Target Radio Not Responding"));
  radioSerialNumber = static_cast<int32_t>(reported);
  // After a number was written the file goes only once the radio holds one again: until then it is
  // the only good copy. A file that kept no number goes once the update is through.
  if (plan.fileRead && !plan.keepFile && (radioSerialNumber != 0 || !plan.number))
    observer_->RecoveryFileAction(*this, plan.number ? RecoveryAction::Removed : RecoveryAction::RemovedNoNumber,
                                  RemoveFile(RecoveryPath()));
  if (plan.keepFile || (plan.number && radioSerialNumber == 0))
    observer_->RecoveryFileAction(*this, RecoveryAction::Kept, true);
  values_.ActivityText = restored ? "Update Completed Succesfully" : kCheckSerialText;
  if (radioSerialNumber != 0) return StepResult::Success();
  values_.ActivityText = kRestoringText;
  return StepResult::Failure(FailureDetail("No Serial Number in Target Radio"));
}

}  // namespace p25
