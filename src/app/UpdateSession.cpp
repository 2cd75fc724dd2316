/*
 * Runs one radio's update through a RadioLink, an ImageCatalogue and an UpdateEngine built over
 * that link, and turns the engine's outcome into text for the front end. Every observer reaches
 * the engine and the link through one ObserverFan, which Rewire rebuilds from scratch whenever the
 * support log or another observer is added. The FailureWatch in that fan keeps the port's reason
 * at the moment of failure, and Explanation and FailureReason read it later. Explanation and
 * EndByExit close the support log before naming its path, since its name is only final once
 * closed.
 */
#include "app/UpdateSession.h"

#include "app/Explanation.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileSystem.h"
#include "platform/RecoveryFolder.h"
#include "platform/SerialDevice.h"

namespace p25 {

// Members are built in declaration order, so link_ and catalogue_ already exist when engine_ takes
// them.
UpdateSession::UpdateSession(std::unique_ptr<SerialDevice> device, Clock& clock, UpdateHost& host,
                             const ResourceSource& resources)
    : host_(host),
      link_(std::move(device), clock),
      catalogue_(resources),
      // The engine pauses on the port's clock, so a lost adapter ends its pauses at once.
      engine_(link_, catalogue_, host, link_.Port().PauseClock()) {
  // One folder whatever the start; records where earlier versions (the current folder) or a user
  // without the shared folder kept them are still found.
  engine_.SetRecoveryDirectory(DefaultRecoveryFolder(), {CurrentDirectory(), UserRecoveryFolder()});
  // Hooks the fan into the engine and the link before any update can run.
  Rewire();
}

void UpdateSession::Start(const std::string& firmwareFolder, bool reportMissing) {
  // Publishes once before the catalogue loads and again after the status refresh and the
  // missing-image notices.
  engine_.Publish();
  if (firmwareFolder.empty()) {
    catalogue_.LoadAll();
  } else {
    // With a folder, each image that fails to load becomes its own message, and loading goes on
    // with the rest.
    for (const std::string& problem : catalogue_.LoadAllFromFolder(firmwareFolder)) host_.ShowMessage(problem);
  }
  engine_.ShowVersions();
  engine_.Initialise();
  engine_.RefreshStatus();
  if (reportMissing)
    for (const std::string& notice : catalogue_.AvailabilityMessages()) host_.ShowMessage(notice);
  engine_.Publish();
}

UpdateSession::~UpdateSession() = default;

void UpdateSession::KeepSupportLog(SupportLogOptions options) {
  // A second call replaces the earlier log. Rewire then runs, so the fan holds the new log and not
  // the destroyed one.
  log_ = std::make_unique<SupportLog>(link_.Port().GetClock(), std::move(options));
  log_->Attach(link_, engine_);
  Rewire();
}

void UpdateSession::AddObserver(EngineObserver* engine, CommandObserver* commands) {
  others_.emplace_back(engine, commands);
  Rewire();
}

void UpdateSession::Rewire() {
  // Starts from an empty fan each time, so the order is always the log, then the watch, then the
  // others in the order they were added. The watch has no command observer.
  fan_ = ObserverFan();
  fan_.Add(log_.get(), log_.get());
  fan_.Add(&watch_, nullptr);
  for (const auto& [engine, commands] : others_) fan_.Add(engine, commands);
  engine_.SetObserver(&fan_);
  link_.SetCommandObserver(&fan_);
}

std::string UpdateSession::SelectedDevice() const { return engine_.Port().device; }

void UpdateSession::FailureWatch::UpdateFailed(const UpdateEngine&, const LinkStatus& link) {
  // Computed inside the failure event because the link's device-lost state is only known reliably
  // while it still holds it.
  reason = PortReason(link, session.link_.DeviceLost(), session.SelectedDevice());
}

std::string UpdateSession::QuestionNote() const {
  std::string note;
  if (!engine_.RadioAnswered()) note = NoAnswerAdvice(engine_.Port().name, link_.Heard());
  // A record of 0 counts as no record: a record of 12345 adds the write-back sentence, but 0 adds
  // nothing.
  if (const auto record = engine_.RecoveryRecord(); record && *record != 0) {
    if (!note.empty()) note += '\n';
    note += "This radio (ESN " + Esn() + ") has a recovery record: serial number " + std::to_string(*record) +
            " will be written back when the update completes.";
  }
  return note;
}

std::string UpdateSession::Explanation() {
  std::string text;
  if (Outcome() == UpdateOutcome::Failed) {
    // The system's reason comes first. Failing that, the no-answer advice is used only when the
    // port opened but the radio never answered. The failure advice is always added.
    if (!watch_.reason.empty())
      text = watch_.reason + ".\n\n";
    else if (link_.Condition().portOpened && !engine_.RadioAnswered())
      text = NoAnswerAdvice(engine_.Port().name, link_.Heard()) + "\n\n";
    text += FailureAdvice();
  } else if (Outcome() == UpdateOutcome::Cancelled && link_.Condition().portOpened) {
    text = "The update was cancelled. " + RadioState();
  } else {
    return {};
  }
  if (log_ != nullptr) {
    log_->Close();  // its name is final once it is closed
    if (log_->Failed())
      text += "\n\nThe support log of this update could not be written.";
    else if (const std::string path = log_->Path(); !path.empty())
      text += "\n\nThe support log of this update is " + path + ".";
  }
  return text;
}

std::string UpdateSession::EndByExit() {
  // Not running means there is nothing to end, so the log is left as it is.
  if (!Running()) return {};
  if (log_ != nullptr) {
    log_->EndByExit();
    log_->Close();
  }
  const RadioCondition& condition = link_.Condition();
  // The log was already closed above, so it is ended even when the port never opened. The return
  // text stays empty then.
  if (!condition.portOpened) return {};
  const std::string port = engine_.Port().device.empty() ? "?" : engine_.Port().name;
  std::string radio = Esn().empty() ? std::string("a radio not yet identified")
                                    : "the radio with serial number " + std::to_string(SerialNumber()) + " (ESN " +
                                          Esn() + ")";
  std::string text = "The last update, of " + radio + " on " + port +
                     ", was left unfinished: the program was closed while it ran. " + RadioState();
  // An erased radio needs a new update. Otherwise the recovery file is named only when the ESN is
  // known and the file may exist.
  if (condition.erased) {
    text += " Connect the radio and update it again.";
  } else if (!Esn().empty() && FileMayExist(engine_.RecoveryPath())) {
    text += " Its serial number is kept in " + engine_.RecoveryPath() + ".";
  }
  if (log_ != nullptr && !log_->Failed() && !log_->Path().empty())
    text += "\n\nThe support log of that update is " + log_->Path() + ".";
  return text;
}

}  // namespace p25
