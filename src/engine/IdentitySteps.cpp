// The radio's identity: serial number and ESN, the recovery file, the same-radio check and the
// restore of the serial number after the update.
#include <optional>

#include "images/Catalogue.h"
#include "images/LoadModule.h"
#include "images/ModuleSignature.h"
#include "engine/RecoveryFile.h"
#include "engine/UpdateEngine.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileSystem.h"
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

StepResult UpdateEngine::StepIdentify(const PathRow&) {
  if (port_.device.empty())
    return StepResult::Failure(FailureDetail("Invalid communications port name"));
  if (view_.selectedBaudIndex < 0 || view_.selectedBaudIndex >= kBaudRateCount)
    return StepResult::Failure(FailureDetail("Invalid baud rate selected"));
  if (!link_.Connect(port_.device)) return StepResult::Failure(FailureDetail::LinkTextOnly());
  uint32_t serial = static_cast<uint32_t>(radioSerialNumber);
  if (!link_.ReadSerialNumber(serial)) {
    radioEsn.clear();
    return StepResult::SuccessNoting("Radio not responding");
  }
  radioSerialNumber = static_cast<int32_t>(serial);
  identity_.Answered();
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
  identity_.Started(radioSerialNumber, radioEsn);
  return StepResult::SuccessNoting(note);
}

void UpdateEngine::AdoptEarlierRecords() {
  for (const auto& [path, moved] : identity_.AdoptEarlierRecords(radioEsn)) {
    movedFrom_ = path;
    observer_->RecoveryFileAction(*this, RecoveryAction::MovedHere, moved);
  }
}

StepResult UpdateEngine::StepSaveRecovery(const PathRow&) {
  if (radioEsn.empty()) return StepResult::Success();
  // The user's own folder may not be there yet; a failure shows in the append.
  identity_.MakeRecoveryFolder();
  AdoptEarlierRecords();
  const bool saved = identity_.SaveRecord(radioEsn, radioSerialNumber);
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

bool UpdateEngine::CheckSameRadio() {
  SameRadioCheck check(radioSerialNumber);
  uint32_t scratch = 0;
  for (int read = 0; read < kIdentityReads; ++read) {
    const bool answered = link_.ReadSerialNumber(scratch);
    if (check.Read(answered, scratch)) return true;
  }
  // A different radio: the saved number is not this radio's. Reads that all failed leave the file,
  // which may hold the only good copy of the number.
  if (check.OtherRadio() && !radioEsn.empty())
    observer_->RecoveryFileAction(*this, RecoveryAction::RemovedOtherRadio, RemoveFile(RecoveryPath()));
  return false;
}

StepResult UpdateEngine::StepRestoreSerial(const PathRow&) {
  // The ESN read after the reboot may be the first to name this radio's file.
  AdoptEarlierRecords();
  const RestorePlan plan = identity_.PlanRestore(radioEsn);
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
  view_.ActivityText = restored ? "Update Completed Succesfully" : kCheckSerialText;
  if (radioSerialNumber != 0) return StepResult::Success();
  view_.ActivityText = kRestoringText;
  return StepResult::Failure(FailureDetail("No Serial Number in Target Radio"));
}

}  // namespace p25
