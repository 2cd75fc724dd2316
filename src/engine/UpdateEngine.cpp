#include "engine/UpdateEngine.h"

#include <cstdio>

#include "engine/EngineCatalogue.h"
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

void UpdateEngine::ShowVersions() { view_.versions = DescribeVersionArea(catalogue_); }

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
    serialAtStart_ = 0;
    esnAtStart_.clear();
    recoveryWriteError_ = 0;
    radioAnswered_ = false;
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
  const int64_t elapsedSeconds = (ClockMs() - downloadStartClock) / 1000;
  const UpdateProgress progress = ComputeProgress();
  UpdateEstimate(elapsedSeconds, progress);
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
    if ((currentState != UpdateState::Failed || !link_.DeviceLost()) && !clock_.PauseMs(kStateChangePauseMs)) {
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

StepResult UpdateEngine::StepFailed(const PathRow&) {
  const std::string& linkError = link_.LastError();
  view_.ErrorText = "Error: " + ErrorDetail;
  if (!ErrorDetail.empty() && !linkError.empty()) view_.ErrorText += "; ";
  view_.ErrorText += linkError;
  uint32_t systemCode = 0;
  link_.LastError(nullptr, &systemCode);
  // A lost device is the one failure the technician must act on at the radio: say why in the line.
  if (link_.DeviceLost() && systemCode != 0) view_.ErrorText += " (" + SystemErrorText(systemCode) + ")";
  outcome_ = UpdateOutcome::Failed;
  observer_->UpdateFailed(*this, link_.Status());
  host_.Beep();
  RefreshStatus();
  ClosePleaseWait();
  StopWatchdog();
  link_.CloseComms();
  return StepResult::Success();
}

UpdateProgress UpdateEngine::ComputeProgress() const {
  UpdateProgress progress;
  int64_t familyTotal = 0;
  auto add = [&](SlotName slot) {
    familyTotal += ImageBytes(slot);
    progress.familyBytesRemaining += ImageBytesRemaining(slot);
  };
  if (family501) {
    add(SlotName::Control);
    add(SlotName::Dsp501);
  } else {
    add(SlotName::ControlA);
    add(SlotName::ControlB);
    add(SlotName::Dsp);
  }
  progress.familyBytesDone = familyTotal - progress.familyBytesRemaining;
  const int64_t grandTotal = familyTotal + ImageBytes(SlotName::Flash);
  progress.bytesRemaining = progress.familyBytesRemaining + ImageBytesRemaining(SlotName::Flash);
  progress.percent =
      grandTotal > 0 ? static_cast<int32_t>((grandTotal - progress.bytesRemaining) * 100 / grandTotal) : 0;
  return progress;
}

void UpdateEngine::UpdateEstimate(int64_t elapsedSeconds, const UpdateProgress& progress) {
  view_.overallPercent = progress.percent;
  if (progress.familyBytesDone > 5000 && elapsedSeconds > 0) {
    // 64-bit: long updates on slow lines overflow 32 bits here.
    const int64_t remaining = elapsedSeconds * progress.familyBytesRemaining / progress.familyBytesDone;
    const long minutes = static_cast<long>(remaining / 60);
    const long seconds = static_cast<long>(remaining % 60);
    char text[64];
    std::snprintf(text, sizeof text, "%ld %s  %ld %s", minutes, minutes > 1 ? "mins" : "min", seconds,
                  seconds > 1 ? "secs" : "sec");
    view_.TimeRemainingText = text;
  } else {
    view_.TimeRemainingText.clear();
  }
  view_.BytesRemainingText = std::to_string(progress.bytesRemaining);
}

void UpdateEngine::SetStepProgress(int64_t total, int64_t remaining) {
  view_.stepPercent = total > 0 ? static_cast<int>((total - remaining) * 100 / total) : 0;
}

StepResult UpdateEngine::StepFinished(const PathRow&) {
  ShowVersions();
  return StepResult::Success();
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
