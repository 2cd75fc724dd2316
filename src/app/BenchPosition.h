#pragma once
// A service bench position: a port that radio after radio is connected to. Round after round it waits
// for a radio, updates it, says how that went, and waits for the radio to leave before it arms again,
// so a radio left on its cable after its update is never updated twice.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/UpdateEngine.h"

namespace p25 {

class Clock;

enum class BenchPhase { NoDevice, Waiting, Updating, Updated, Failed, Stopped };
const char* BenchPhaseName(BenchPhase phase);

// What an update left, for the position's line.
struct BenchRadio {
  UpdateOutcome outcome = UpdateOutcome::NotStarted;
  std::string esn;
  int32_t serial = 0;
  std::string errorLine;
  std::string advice;  // what to do about a failure, or what a stop left the radio in
};

struct BenchTiming {
  uint32_t deviceCheckMs = 500;  // how often a missing device is looked for
  uint32_t probeEveryMs = 2000;  // between probes of a present device
  uint32_t goneAfterMs = 6000;   // a radio silent this long (and twice in a row) has left
};

class BenchPosition {
public:
  struct Parts {
    std::function<bool()> devicePresent;
    std::function<bool()> probe;         // a radio answers; changes nothing in it
    std::function<BenchRadio()> update;  // the update, as a single one runs
    std::function<bool(uint32_t ms)> pause;  // false once the bench ends
    std::function<void(BenchPhase, const BenchRadio&)> show;
  };

  BenchPosition(Parts parts, Clock& clock, BenchTiming timing = {})
      : parts_(std::move(parts)), clock_(clock), timing_(timing) {}

  // One round: waits for a radio, updates it, announces it, waits for it to leave. False when the bench
  // ended before a radio came (nothing was updated).
  bool Round();
  BenchPhase Phase() const { return phase_; }

private:
  bool WaitForRadio();
  void WaitForLeave();
  void Show(BenchPhase phase);

  Parts parts_;
  Clock& clock_;
  BenchTiming timing_;
  BenchPhase phase_ = BenchPhase::NoDevice;
  bool shown_ = false;
  BenchRadio radio_;
};

}  // namespace p25
