#include "engine/UpdateEngine.h"

#include "images/Catalogue.h"
#include "images/LoadModule.h"
#include "images/ModuleSignature.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "radio/RadioLink.h"

namespace p25 {

UpdateEngine::UpdateEngine(RadioLink& link, ImageCatalogue& catalogue, UpdateHost& host, Clock& clock)
    : link_(link), catalogue_(catalogue), host_(host), clock_(clock) {}

void UpdateEngine::Initialise() {
  view_.selectedBaudIndex = kDefaultBaudIndex;
  updateRunning = false;
  downloadStartClock = ClockMs();
}

void UpdateEngine::Select(const PortChoice& port, int baudIndex) {
  port_ = port;
  view_.selectedBaudIndex = baudIndex;
}

bool UpdateEngine::Publish() { return host_.Show(view_); }

bool UpdateEngine::OpenPleaseWait() {
  if (view_.pleaseWait) return true;
  view_.pleaseWait = true;
  if (Publish()) return true;
  view_.pleaseWait = false;
  return false;
}

void UpdateEngine::ClosePleaseWait() {
  if (!view_.pleaseWait) return;
  view_.pleaseWait = false;
  Publish();
}

int64_t UpdateEngine::ClockMs() const { return static_cast<int64_t>(clock_.ElapsedMs()); }

void UpdateEngine::OnUpdateClicked() {
  if (updateRunning) {
    StopUpdate();
    view_.buttonCaption = "&Update";
    updateRunning = false;
    view_.listsEnabled = true;
    ShowVersions();
  } else {
    serialPromptCount = 0;
    radioSerialNumber = 0;
    radioEsn.clear();
    identity_.Reset();
    familyChosen_ = false;
    link_.ResetCondition();
    // A retry count left by an earlier update must not fail this one before it starts.
    bootRetryCount = 0;
    StartUpdate();
    view_.buttonCaption = "&Cancel";
    updateRunning = true;
    view_.listsEnabled = false;
  }
  Publish();
}

void UpdateEngine::StartUpdate() {
  outcome_ = UpdateOutcome::Running;
  previousState = UpdateState::Finished;
  currentState = UpdateState::Start;
  view_.ActivityText.clear();
  view_.ErrorText.clear();
  ErrorDetail.clear();
  view_.TimeRemainingText.clear();
  host_.StartTimer(kUpdateTimer, kUpdateTimerPeriodMs);
  view_.overallPercent = 0;
  view_.stepPercent = 0;
  view_.pictureShown = false;
  RefreshStatus();
}

void UpdateEngine::StopUpdate() {
  observer_->UpdateStopped(*this);
  if (outcome_ == UpdateOutcome::Running) outcome_ = UpdateOutcome::Cancelled;
  host_.StopTimer(kUpdateTimer);
  // A stopped update leaves no reboot wait, wait window or open port behind.
  StopWatchdog();
  ClosePleaseWait();
  if (link_.IsOpen()) link_.CloseComms();
  view_.ActivityText.clear();
  view_.ErrorText.clear();
  ErrorDetail.clear();
  view_.overallShown = view_.stepShown = view_.timeShown = view_.bytesShown = false;
  view_.pictureShown = true;
  RefreshStatus();
}

void UpdateEngine::StopWatchdog() {
  if (!watchdogRunning_) return;
  host_.StopTimer(kRebootWatchdogTimer);
  watchdogRunning_ = false;
}

void UpdateEngine::OnTimer(int id) {
  if (id == kUpdateTimer) {
    Tick();
  } else if (id == kRebootWatchdogTimer) {
    StopWatchdog();
    // Only the reboot wait of a running update may be ended by its watchdog.
    if (currentState == UpdateState::AwaitRestart) {
      ErrorDetail = "Radio Failed to Reboot. Update may have to be restarted";
      currentState = UpdateState::Failed;
    }
  }
}

void UpdateEngine::Tick() {
  DispatchState();
  UpdateEstimate((ClockMs() - downloadStartClock) / 1000);
  RefreshStatus();
}

void UpdateEngine::RefreshStatus() {
  view_.activityShown = !view_.ActivityText.empty();
  view_.errorShown = !view_.ErrorText.empty();
  if (view_.errorShown) view_.stepShown = view_.timeShown = false;
  Publish();
}

void UpdateEngine::DispatchState() {
  const bool entered = currentState != previousState;
  if (entered) {
    if (currentState != UpdateState::Failed) {
      link_.SetActivity("");
      ErrorDetail.clear();
    }
    view_.stepPercent = 0;
    if (!IsUpdateState(currentState)) {
      ErrorDetail = "Invalid next state detected";
      currentState = UpdateState::Failed;
    }
    observer_->StateEntered(*this, currentState, false);
    ApplyEntryAction(*PathRowOf(currentState));
    RefreshStatus();
    // The pause gives the radio time between steps; a radio whose line is gone needs none, and the
    // technician learns of the pulled cable at once.
    // Failed sends nothing to the radio: a stop in its pause still lets it say why the update failed.
    if ((currentState != UpdateState::Failed || !link_.DeviceLost()) && !clock_.PauseMs(kStateChangePauseMs) &&
        currentState != UpdateState::Failed) {
      // Stopped during the pause: the state is entered, but its step is not begun.
      previousState = currentState;
      activeStep_ = currentState;
      return;
    }
  }
  previousState = currentState;
  currentState = RunSteps(currentState, entered);
  // Nothing can answer on a lost device: no step may go on waiting or retrying on it.
  if (link_.DeviceLost() && currentState != UpdateState::Failed && currentState != UpdateState::Finished)
    currentState = UpdateState::Failed;
}

void UpdateEngine::ApplyEntryAction(const PathRow& row) {
  if (row.activity != nullptr) view_.ActivityText = row.activity;
  if (row.controls & kShowProgress) view_.overallShown = view_.stepShown = view_.bytesShown = true;
  if (row.controls & kShowTime) view_.timeShown = true;
  if (row.controls & kHideStepBar) view_.stepShown = false;
  // The timed download starts with the write of the family's last CONTROL image present, or its DSP
  // image when it has no CONTROL image.
  if (row.image != nullptr && row.state == row.image->write) {
    bool timed = true;
    for (int i = 0; i < row.image->timedUnlessCount; ++i)
      if (Present(row.image->timedUnless[i])) timed = false;
    if (timed) downloadStartClock = ClockMs();
  }
}

UpdateState UpdateEngine::RunSteps(UpdateState state, bool entered) {
  for (bool chained = false;; chained = true) {
    const PathRow* row = PathRowOf(state);
    if (row == nullptr) {
      ErrorDetail = "Invalid state detected";
      return UpdateState::Failed;
    }
    activeStep_ = state;
    if ((entered || chained) && stepListener_) stepListener_(state, chained);
    if (chained) observer_->StateEntered(*this, state, true);
    const StepResult result = (this->*row->step)(*row);
    if (result.way() == StepResult::Way::Failure || !result.detail().empty()) ErrorDetail = result.detail();
    if (result.way() == StepResult::Way::Failure) failedStep_ = state;
    switch (result.way()) {
      case StepResult::Way::Again: return state;
      case StepResult::Way::To:
        // Only the roads the row lists: a step that strays ends the update rather than wander.
        if (row->BranchesTo(result.next())) return result.next();
        ErrorDetail = "Invalid next state detected";
        return UpdateState::Failed;
      case StepResult::Way::Failure: return row->failure;
      case StepResult::Way::Success:
        if (!row->chained) return row->success;
        state = row->success;
        break;
    }
  }
}

StepResult UpdateEngine::StepStart(const PathRow&) { return StepResult::Success(); }

std::string UpdateEngine::RecoveryPath() const { return identity_.RecoveryPath(radioEsn); }
std::optional<int32_t> UpdateEngine::RecoveryRecord() const { return identity_.RecoveryRecord(radioEsn); }
std::string UpdateEngine::DescribeRadio() const { return identity_.DescribeRadio(link_.Condition(), radioEsn); }
std::string UpdateEngine::FailureAdvice() const { return identity_.FailureAdvice(link_.Condition(), radioEsn); }

StepResult UpdateEngine::StepFailed(const PathRow&) {
  std::string linkError = link_.LastError();
  uint32_t systemCode = 0;
  link_.LastError(nullptr, &systemCode);
  // A lost device is the one failure the technician must act on at the radio: it comes first, with the
  // OS's reason, before any step's own words.
  const bool lost = link_.DeviceLost() && !linkError.empty();
  if (lost && systemCode != 0) linkError += " (" + SystemErrorText(systemCode) + ")";
  const std::string& first = lost ? linkError : ErrorDetail;
  const std::string& second = lost ? ErrorDetail : linkError;
  view_.ErrorText = "Error: " + first;
  if (!first.empty() && !second.empty()) view_.ErrorText += "; ";
  view_.ErrorText += second;
  // Every failure has a reason; this one only names where it happened.
  if (first.empty() && second.empty()) view_.ErrorText += std::string("Update failed in ") + UpdateStateName(failedStep_);
  outcome_ = UpdateOutcome::Failed;
  observer_->UpdateFailed(*this, link_.Status());
  host_.Beep();
  RefreshStatus();
  ClosePleaseWait();
  StopWatchdog();
  link_.CloseComms();
  return StepResult::Success();
}

void UpdateEngine::UpdateEstimate(int64_t elapsedSeconds) {
  const UpdateProgress progress = ComputeProgress(catalogue_, family501);
  view_.overallPercent = progress.percent;
  view_.TimeRemainingText = EstimateText(elapsedSeconds, progress);
  view_.BytesRemainingText = std::to_string(progress.bytesRemaining);
}

void UpdateEngine::SetStepProgress(int64_t total, int64_t remaining) { view_.stepPercent = StepPercent(total, remaining); }

StepResult UpdateEngine::StepFinished(const PathRow&) {
  ShowVersions();
  return StepResult::Success();
}

void UpdateEngine::ShowVersions() {
  std::optional<ImageFamily> installing;
  if (familyChosen_) installing = family501 ? ImageFamily::Family501 : ImageFamily::Family503;
  VersionArea area = DescribeVersionArea(catalogue_, installing);
  for (const SlotInfo& info : kSlotTable) area.ShowVersion(info.slot);
  view_.versions = std::move(area);
}

const char* UpdateStateName(UpdateState state) {
  static const char* const kNames[] = {
      "Start",         "PrepareImages", "Identify",     "SaveRecovery",  "CheckSerial",   "BootMode",
      "DownloadFlash", "SignFlash",     "ExecuteFlash", "SetBaudRate",   "CheckCompatibility",
      "EraseControlA", "EraseControlB", "EraseControl", "WriteControlA", "SignControlA",  "WriteControlB",
      "SignControlB",  "WriteControl",  "SignControl",  "EraseDsp",      "EraseDsp501",   "WriteDsp",
      "SignDsp",       "WriteDsp501",   "SignDsp501",   "RebootRadio",   "AwaitRestart",  "RestoreSerial",
      "Complete",      "Failed",        "Finished"};
  return IsUpdateState(state) ? kNames[static_cast<int>(state) - kFirstUpdateState] : "Invalid";
}

}  // namespace p25
