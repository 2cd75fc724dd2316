#pragma once
// One radio's update as every front end drives it: the link, the image catalogue and the engine, the
// start-up sequence, the button, and the outcome. The two windows, the terminal front end and the
// test hosts all go through it, so none of them can take its own road.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/SupportLog.h"
#include "engine/ObserverFan.h"
#include "engine/UpdateEngine.h"
#include "images/Catalogue.h"
#include "platform/PortTable.h"
#include "radio/RadioLink.h"

namespace p25 {

class Clock;
class ResourceSource;
class SerialDevice;
class StopSignal;

class UpdateSession {
public:
  UpdateSession(std::unique_ptr<SerialDevice> device, Clock& clock, UpdateHost& host,
                const ResourceSource& resources = EmbeddedResources());
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // The window's start-up, before anything goes to the radio: the carried images (or the files of a
  // folder, each one that does not load told as a notice), the version area, the default selections,
  // the lists, and then, if asked, the notices of what is missing.
  void Start(const std::string& firmwareFolder = {}, bool reportMissing = true);
  // The Update button: starts an update, cancels a running one.
  void PressUpdate() { engine_.OnUpdateClicked(); }
  void Cancel() {
    if (Running()) engine_.OnUpdateClicked();
  }
  void OnTimer(int id) { engine_.OnTimer(id); }
  // The port and the rate's row of the next update.
  void Select(const PortChoice& port, int baudIndex) { engine_.Select(port, baudIndex); }

  bool Running() const { return engine_.Outcome() == UpdateOutcome::Running; }
  UpdateOutcome Outcome() const { return engine_.Outcome(); }
  const std::string& ErrorLine() const { return engine_.View().ErrorText; }
  int32_t SerialNumber() const { return engine_.RadioSerialNumber(); }
  const std::string& Esn() const { return engine_.RadioEsn(); }
  // The state the update left the radio in, in plain words, and after a failure what to do about it.
  std::string RadioState() const { return engine_.DescribeRadio(); }
  std::string FailureAdvice() const { return engine_.FailureAdvice(); }
  // The system's reason for the last failure, with what to do about it; empty when it was not the system's.
  const std::string& FailureReason() const { return watch_.reason; }
  // The step running now (chained steps included), for "stopped during ...".
  UpdateState ActiveStep() const { return engine_.ActiveStep(); }
  // Pauses end and no further request goes out once the stop is raised.
  void WatchStop(const StopSignal* stop) { link_.WatchStop(stop); }
  // Keeps a support log of every update from now on (see SupportLog).
  void KeepSupportLog(SupportLogOptions options);
  // Another observer of every update (the service history), told after the support log; both must
  // outlive the session's updates.
  void AddObserver(EngineObserver* engine, CommandObserver* commands);
  // The support log, or null when none is kept.
  SupportLog* Log() { return log_.get(); }

  // Before the question about a radio whose serial number could not be read: what bears on the answer
  // (nothing answered on the port and what to check; a recovery record to be written back); empty when
  // nothing does.
  std::string QuestionNote() const;
  // After an update failed or was cancelled: the system's reason (a port that would not open, a device
  // that went away), what the radio was left in and what to do, and where the support log is; empty
  // when there is nothing to add (a cancel before anything reached the radio).
  std::string Explanation();
  // Exit while an update runs: nothing is sent, but the support log ends with it and what the radio
  // was left in. Returns the words for the window's next start; empty when no update ran or nothing
  // reached the radio.
  std::string EndByExit();
  // The device of the chosen port; empty when the row is not a port.
  std::string SelectedDevice() const;

  UpdateEngine& Engine() { return engine_; }
  const UpdateEngine& Engine() const { return engine_; }
  RadioLink& Link() { return link_; }
  ImageCatalogue& Catalogue() { return catalogue_; }

private:
  // Keeps the system's reason for a failure while the link still holds it.
  struct FailureWatch final : EngineObserver {
    explicit FailureWatch(UpdateSession& owner) : session(owner) {}
    void UpdateFailed(const UpdateEngine& engine, const LinkStatus& link) override;
    UpdateSession& session;
    std::string reason;
  };

  UpdateHost& host_;
  RadioLink link_;
  ImageCatalogue catalogue_;
  UpdateEngine engine_;
  FailureWatch watch_{*this};
  // The support log first, then the others: each update's record names the log's final file.
  ObserverFan fan_;
  std::vector<std::pair<EngineObserver*, CommandObserver*>> others_;
  // After the link and the engine it watches, so it goes first.
  std::unique_ptr<SupportLog> log_;

  void Rewire();
};

}  // namespace p25
