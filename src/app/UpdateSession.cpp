#include "app/UpdateSession.h"

#include "platform/CurrentDirectory.h"
#include "platform/RecoveryFolder.h"
#include "platform/SerialDevice.h"

namespace p25 {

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
}

void UpdateSession::Start(const std::string& firmwareFolder, bool reportMissing) {
  engine_.Publish();
  if (firmwareFolder.empty()) {
    catalogue_.LoadAll();
  } else {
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
  log_ = std::make_unique<SupportLog>(link_.Port().GetClock(), std::move(options));
  log_->Attach(link_, engine_);
  Rewire();
}

void UpdateSession::AddObserver(EngineObserver* engine, CommandObserver* commands) {
  others_.emplace_back(engine, commands);
  Rewire();
}

void UpdateSession::Rewire() {
  if (others_.empty()) return;  // the support log alone keeps the slots it took
  fan_ = ObserverFan();
  fan_.Add(log_.get(), log_.get());
  for (const auto& [engine, commands] : others_) fan_.Add(engine, commands);
  engine_.SetObserver(&fan_);
  link_.SetCommandObserver(&fan_);
}


}  // namespace p25
