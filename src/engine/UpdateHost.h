#pragma once
#include <cstdint>
#include <string>

#include "engine/UpdateView.h"

namespace p25 {

enum TimerId : int {
  kUpdateTimer = 1,
  kRebootWatchdogTimer = 2,
};

inline constexpr uint32_t kUpdateTimerPeriodMs = 50;
inline constexpr uint32_t kRebootWatchdogPeriodMs = 90050;

// What the engine asks of a front end besides the picture, and the picture itself as one value. The
// windows, the terminal front end and the test double implement it, so every front end takes the same
// path through the engine.
class UpdateHost {
public:
  virtual ~UpdateHost() = default;

  // Draws the view. False only when the view asks for the Please-Wait window and it could not be opened.
  virtual bool Show(const UpdateView& view) = 0;
  // A modal notice: OK button, exclamation icon, captioned with the application's name.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void Beep() = 0;
  virtual void StartTimer(int id, uint32_t periodMs) = 0;
  virtual void StopTimer(int id) = 0;
};

}  // namespace p25
