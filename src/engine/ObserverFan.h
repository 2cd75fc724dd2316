#pragma once
#include <vector>

#include "engine/EngineObserver.h"
#include "protocol/CommandObserver.h"

namespace p25 {

// Hands the engine's and the link's reports to several observers in turn (the support log, then the
// service history), so each keeps the one observer slot the engine and the link have.
class ObserverFan final : public EngineObserver, public CommandObserver {
public:
  void Add(EngineObserver* engine, CommandObserver* commands) {
    if (engine != nullptr) engines_.push_back(engine);
    if (commands != nullptr) commands_.push_back(commands);
  }

  void StateEntered(const UpdateEngine& engine, UpdateState state, bool chained) override {
    for (EngineObserver* o : engines_) o->StateEntered(engine, state, chained);
  }
  void RecoveryFileAction(const UpdateEngine& engine, RecoveryAction action, bool ok) override {
    for (EngineObserver* o : engines_) o->RecoveryFileAction(engine, action, ok);
  }
  void UpdateFailed(const UpdateEngine& engine, const LinkStatus& link) override {
    for (EngineObserver* o : engines_) o->UpdateFailed(engine, link);
  }
  void UpdateCompleted(const UpdateEngine& engine) override {
    for (EngineObserver* o : engines_) o->UpdateCompleted(engine);
  }
  void UpdateStopped(const UpdateEngine& engine) override {
    for (EngineObserver* o : engines_) o->UpdateStopped(engine);
  }
  void CommandDone(const CommandReport& report) override {
    for (CommandObserver* o : commands_) o->CommandDone(report);
  }
  void LinkStepDone(const LinkStepReport& report) override {
    for (CommandObserver* o : commands_) o->LinkStepDone(report);
  }

private:
  std::vector<EngineObserver*> engines_;
  std::vector<CommandObserver*> commands_;
};

}  // namespace p25
