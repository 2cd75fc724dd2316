#pragma once
// The terminal front end's one host: every radio, alone or one of several, is drawn through it onto a
// Display, which renders live lines on a terminal and plain lines otherwise.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "CliOptions.h"
#include "engine/TimerSchedule.h"
#include "engine/UpdateHost.h"

namespace p25 {

class Clock;
class StopSignal;

inline constexpr char kPleaseWaitText[] = "Please Wait. Do not disconnect the radio while the orange LED is lit.";

// Where the radios' updates are drawn. A display is told only of changes; it decides how they look.
class Display {
public:
  virtual ~Display() = default;
  // A line that must be seen whatever the pace: notices, questions, answers, the Please-Wait notice.
  virtual void Event(size_t radio, const std::string& text) = 0;
  // A question's prompt, on a terminal that answers; then whether the answer ended its line (not when
  // Ctrl-C or the end of input ended the wait).
  virtual void Prompt(const std::string& text) = 0;
  virtual void PromptDone(bool /*lineEnded*/) {}
  // A new activity, or a new error with the reason the system gave ("" when none).
  virtual void Activity(size_t radio, const std::string& text) = 0;
  virtual void Error(size_t radio, const std::string& text, const std::string& reason) = 0;
  // The progress readouts of a view.
  virtual void Progress(size_t radio, const UpdateView& view) = 0;
  virtual void Beep() = 0;
  // The support log could not be written.
  virtual void LogTrouble(size_t radio, const std::string& text) = 0;
};

// The engine's front end for one radio on a display.
class TerminalHost final : public UpdateHost {
public:
  // in: where answers are read, or null when no one can answer.
  TerminalHost(Display& display, size_t radio, std::FILE* in, CliAnswer answer, Clock& clock);

  bool Show(const UpdateView& view) override;
  void ShowMessage(const std::string& text) override;
  void StartTimer(int id, uint32_t periodMs) override;
  void StopTimer(int id) override;
  bool AskYesNo(const std::string& text) override;
  void Beep() override;

  // A line shown before the question, when the front end knows something that bears on the answer.
  void SetQuestionNote(std::function<std::string()> note) { questionNote_ = std::move(note); }
  // Why the update failed, in the system's words and what to do about it ("" when nothing to add).
  void SetFailureReason(std::function<std::string()> reason) { failureReason_ = std::move(reason); }

  // A stop raised while the question waits for its answer ends the wait.
  void WatchStop(const StopSignal* stop) { stop_ = stop; }

  TimerSchedule& Timers() { return timers_; }
  // Who answered No to the last question when no person did (--no, or no terminal), as a clause;
  // empty when a person answered or the answer was Yes.
  const std::string& AnsweredNoBy() const { return answeredNoBy_; }

private:
  Display& display_;
  size_t radio_;
  std::FILE* in_;
  CliAnswer answer_;
  Clock& clock_;
  TimerSchedule timers_;
  std::string shownActivity_;
  std::string shownError_;
  bool pleaseWaitOpen_ = false;
  std::string answeredNoBy_;
  const StopSignal* stop_ = nullptr;
  std::function<std::string()> questionNote_;
  std::function<std::string()> failureReason_;
};

}  // namespace p25
