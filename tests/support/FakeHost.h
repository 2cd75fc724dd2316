#pragma once
// A front end double for the engine: keeps the views it is shown, questions, notices and beeps, and
// delivers timers on a virtual clock. Controls are looked up in the last view, mapped as the windows map it.
#include <deque>
#include <string>
#include <vector>

#include "engine/TimerSchedule.h"
#include "engine/UpdateHost.h"
#include "platform/Clock.h"
#include "ui/common/ControlIds.h"
#include "ui/common/ViewControls.h"

namespace p25::testing {

class FakeHost final : public UpdateHost {
public:
  explicit FakeHost(Clock& clock) : clock_(clock) {}

  bool Show(const UpdateView& view) override {
    if (view.pleaseWait && !pleaseWaitOpen) {
      ++pleaseWaitOpened;
      if (!pleaseWaitWorks) return false;
    }
    pleaseWaitOpen = view.pleaseWait;
    shown = view;
    states_ = ui::ControlStates(view);
    overallHistory.push_back(view.overallPercent);
    if (activities.empty() || activities.back() != view.ActivityText) activities.push_back(view.ActivityText);
    return true;
  }
  void ShowMessage(const std::string& text) override { notices.push_back(text); }
  void StartTimer(int id, uint32_t periodMs) override { timers.Start(id, periodMs, clock_.ElapsedMs()); }
  void StopTimer(int id) override { timers.Stop(id); }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }

  bool Visible(int id) const { return State(id).visible; }
  const std::string& Text(int id) const { return State(id).text; }
  bool Enabled(int id) const { return State(id).enabled; }
  int Progress(int id) const { return State(id).value; }

  TimerSchedule timers;
  UpdateView shown;
  std::vector<int> overallHistory;  // the overall bar in every view shown
  std::vector<std::string> activities;
  std::vector<std::string> questions;
  std::vector<std::string> notices;
  std::deque<bool> answers;
  int beeps = 0;
  int pleaseWaitOpened = 0;
  bool pleaseWaitOpen = false;
  bool pleaseWaitWorks = true;

private:
  const ui::ControlState& State(int id) const {
    static const ui::ControlState kNone{-1, ui::ControlKind::Text, true, true, {}, 0};
    const ui::ControlState* state = ui::Find(states_, id);
    return state != nullptr ? *state : kNone;
  }

  Clock& clock_;
  std::vector<ui::ControlState> states_ = ui::CreatedStates();
};

}  // namespace p25::testing
