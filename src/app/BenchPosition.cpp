#include "app/BenchPosition.h"

#include "platform/Clock.h"

namespace p25 {

const char* BenchPhaseName(BenchPhase phase) {
  switch (phase) {
    case BenchPhase::NoDevice: return "no device";
    case BenchPhase::Waiting: return "waiting for a radio";
    case BenchPhase::Updating: return "updating";
    case BenchPhase::Updated: return "updated";
    case BenchPhase::Failed: return "failed";
    case BenchPhase::Stopped: return "stopped";
  }
  return "";
}

void BenchPosition::Show(BenchPhase phase) {
  if (shown_ && phase == phase_) return;
  shown_ = true;
  phase_ = phase;
  if (parts_.show) parts_.show(phase_, radio_);
}

bool BenchPosition::WaitForRadio() {
  radio_ = {};
  for (;;) {
    if (!parts_.devicePresent()) {
      Show(BenchPhase::NoDevice);
      if (!parts_.pause(timing_.deviceCheckMs)) return false;
      continue;
    }
    Show(BenchPhase::Waiting);
    if (parts_.probe()) return true;
    if (!parts_.pause(timing_.probeEveryMs)) return false;
  }
}

// Gone once the device is, or once the radio has not answered for a while: a single missed probe
// (a radio busy restarting) is not a departure.
void BenchPosition::WaitForLeave() {
  uint64_t lastAnswer = clock_.ElapsedMs();
  int misses = 0;
  for (;;) {
    if (!parts_.pause(timing_.probeEveryMs)) return;
    if (!parts_.devicePresent()) return;
    if (parts_.probe()) {
      lastAnswer = clock_.ElapsedMs();
      misses = 0;
    } else if (++misses >= 2 && clock_.ElapsedMs() - lastAnswer >= timing_.goneAfterMs) {
      return;
    }
  }
}

bool BenchPosition::Round() {
  if (!WaitForRadio()) return false;
  Show(BenchPhase::Updating);
  radio_ = parts_.update();
  switch (radio_.outcome) {
    case UpdateOutcome::Completed: Show(BenchPhase::Updated); break;
    case UpdateOutcome::Cancelled: Show(BenchPhase::Stopped); return true;
    default: Show(BenchPhase::Failed); break;
  }
  // The result and its advice stay on the line until the radio leaves.
  WaitForLeave();
  return true;
}

}  // namespace p25
