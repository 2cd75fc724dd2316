#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineObserver.h"
#include "engine/Progress.h"
#include "engine/RadioIdentity.h"
#include "engine/UpdateHost.h"
#include "engine/UpdatePath.h"
#include "engine/UpdateState.h"
#include "platform/PortTable.h"

namespace p25 {

class Clock;
class ImageCatalogue;
class LoadModule;
class ModuleSignature;
class RadioLink;
enum class SlotName;

inline constexpr uint32_t kBaudRates[] = {9600, 19200, 38400};
inline constexpr int kBaudRateCount = 3;
inline constexpr int kDefaultBaudIndex = 2;

enum class UpdateOutcome { NotStarted, Running, Completed, Failed, Cancelled };

// The timer-driven state machine that updates one radio. One tick per UpdateTimer expiry; the window
// is reached only through UpdateHost.
class UpdateEngine {
public:
  static constexpr uint32_t kStateChangePauseMs = 3000;
  static constexpr int kBlockCapacity = 246;
  static constexpr int kBlocksPerTick = 10;
  static constexpr int kWriteTries = 3;
  static constexpr int kSignatureAttempts = 10;
  static constexpr int kSignatureLength = 20;
  static constexpr uint32_t kExecutePauseMs = 1000;
  static constexpr uint32_t kRebootPauseMs = 2000;

  UpdateEngine(RadioLink& link, ImageCatalogue& catalogue, UpdateHost& host, Clock& clock);

  // The engine's part of the window's start-up: the default selections and the estimate's clock.
  void Initialise();
  // The port and the rate's row the update will use; a front end sets them before the button is pressed.
  void Select(const PortChoice& port, int baudIndex);
  // Lays out the version area for the images loaded, each slot's version shown again as at start-up
  // (ShowVersion): at start-up, and when an update ends or is stopped. Shown with the next view.
  void ShowVersions();
  // Hands the view to the host as it stands.
  bool Publish();
  void OnUpdateClicked();
  void OnTimer(int id);
  void StartUpdate();
  void StopUpdate();
  void Tick();
  void RefreshStatus();


  // What the front ends show now (the last view published, or the next one being prepared).
  const UpdateView& View() const { return view_; }
  // The engine's failure text, folded into the error line by the error state.
  const std::string& ErrorDetailText() const { return ErrorDetail; }
  const PortChoice& Port() const { return port_; }
  // Who sees the update's course (the support log); null: nobody.
  void SetObserver(EngineObserver* observer) {
    observer_ = observer != nullptr ? observer : &EngineObserver::Nobody();
  }
  // Where the recovery files go; empty means the current directory. A radio's record found in one of
  // the earlier folders (where earlier versions, or another way of starting, kept it) is used and moved
  // into this folder.
  void SetRecoveryDirectory(const std::string& folder, std::vector<std::string> earlier = {}) {
    identity_.SetRecoveryDirectory(folder, std::move(earlier));
  }
  const std::string& RecoveryDirectory() const { return identity_.RecoveryDirectory(); }
  std::string RecoveryPath() const;
  // The number this radio's recovery file keeps (its first record of a number), if it can be read.
  std::optional<int32_t> RecoveryRecord() const;
  // The state the update left the radio in and what to do next, in plain words.
  std::string DescribeRadio() const;
  // After a failed update: what the technician should do about it.
  std::string FailureAdvice() const;
  // The OS's code for this update's failed append to the recovery file; 0 when none failed.
  uint32_t RecoveryWriteError() const { return identity_.WriteError(); }
  // The earlier file whose records were last moved into this radio's file, for the support log.
  const std::string& MovedFrom() const { return movedFrom_; }

  UpdateState CurrentState() const { return currentState; }
  UpdateState PreviousState() const { return previousState; }
  int32_t RadioSerialNumber() const { return radioSerialNumber; }
  // The number the radio reported at this update's start; 0 when none.
  int32_t SerialNumberAtStart() const { return identity_.SerialNumberAtStart(); }
  // The radio answered a request at the start of this update.
  bool RadioAnswered() const { return identity_.HasAnswered(); }
  const std::string& RadioEsn() const { return radioEsn; }
  int32_t BootRetryCount() const { return bootRetryCount; }
  bool Family501() const { return family501; }
  UpdateOutcome Outcome() const { return outcome_; }
  // "503+" or "501" once this update has chosen the family; empty before.
  const char* FamilyText() const { return !familyChosen_ ? "" : family501 ? "501" : "503+"; }

  // The step running now: the state's own, or one it chained to within the same tick.
  UpdateState ActiveStep() const { return activeStep_; }
  // Asked once the radio's ESN is read: an empty answer lets the update go on, any other is the error
  // that stops it before the radio is changed (another update already has this radio).
  void SetEsnClaim(std::function<std::string(const std::string& esn)> claim) { esnClaim_ = std::move(claim); }
  // Told of every step as it begins, chained steps included.
  void SetStepListener(std::function<void(UpdateState step, bool chained)> listener) {
    stepListener_ = std::move(listener);
  }

private:
  friend struct EngineTestAccess;

  // Engine fields, named as the update's description names them.
  UpdateState currentState = UpdateState::Finished;
  UpdateState previousState = UpdateState::Finished;
  int32_t radioSerialNumber = 0;
  std::string ErrorDetail;
  bool updateRunning = false;
  std::string radioEsn;
  int32_t serialPromptCount = 0;
  int32_t bootRetryCount = 0;
  bool flashSignatureEnabled = false;
  bool family501 = false;
  int64_t downloadStartClock = 0;
  UpdateOutcome outcome_ = UpdateOutcome::NotStarted;
  bool familyChosen_ = false;

  static const PathRow* PathRowOf(UpdateState state);

  void DispatchState();
  void ApplyEntryAction(const PathRow& row);
  UpdateState RunSteps(UpdateState state, bool entered);
  int64_t ClockMs() const;

  // The steps of the path; each returns its result and the detail that goes with it.
  StepResult StepStart(const PathRow& row);
  StepResult StepPrepareImages(const PathRow& row);
  StepResult StepIdentify(const PathRow& row);
  StepResult StepSaveRecovery(const PathRow& row);
  StepResult StepCheckSerial(const PathRow& row);
  StepResult StepBootMode(const PathRow& row);
  StepResult StepDownloadFlash(const PathRow& row);
  StepResult StepSign(const PathRow& row);
  StepResult StepExecuteFlash(const PathRow& row);
  StepResult StepSetBaudRate(const PathRow& row);
  StepResult StepCheckCompatibility(const PathRow& row);
  StepResult StepErase(const PathRow& row);
  StepResult StepWrite(const PathRow& row);
  StepResult StepReboot(const PathRow& row);
  StepResult StepAwaitRestart(const PathRow& row);
  StepResult StepRestoreSerial(const PathRow& row);
  StepResult StepComplete(const PathRow& row);
  StepResult StepFailed(const PathRow& row);
  StepResult StepFinished(const PathRow& row);

  bool WriteImageBlocks(SlotName slot, std::string& readFailure);
  bool SendImageSignature(SlotName slot);
  bool CheckSameRadio();
  void AdoptEarlierRecords();
  void SetStepProgress(int64_t total, int64_t remaining);
  // The overall bar and the time and bytes texts for one tick.
  void UpdateEstimate(int64_t elapsedSeconds);
  UpdateState AfterSign(const FamilyImage& image) const;

  // The catalogue as the engine sees it.
  LoadModule* Image(SlotName slot) const;
  ModuleSignature* Signature(SlotName slot) const;
  bool Present(SlotName slot) const { return Image(slot) != nullptr; }
  std::string UpperName(SlotName slot) const;

  bool OpenPleaseWait();
  void ClosePleaseWait();
  void StopWatchdog();

  RadioLink& link_;
  ImageCatalogue& catalogue_;
  UpdateHost& host_;
  Clock& clock_;
  PortChoice port_;
  UpdateView view_;
  EngineObserver* observer_ = &EngineObserver::Nobody();
  bool watchdogRunning_ = false;
  UpdateState activeStep_ = UpdateState::Finished;
  UpdateState failedStep_ = UpdateState::Failed;  // the step whose failure led to Failed
  std::function<void(UpdateState, bool)> stepListener_;
  std::function<std::string(const std::string&)> esnClaim_;
  // What is known of this radio and the rules of keeping its serial number.
  RadioIdentity identity_;
  std::string movedFrom_;  // the earlier file whose records AdoptEarlierRecords moved here last
};

}  // namespace p25
