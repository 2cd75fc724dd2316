#pragma once
// How the terminal front end draws its radios: one radio as lines (its progress redrawn in place on a
// terminal, at most once a second otherwise), several as a board of one line per radio. Each ends with
// the outcome, in its own words.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TerminalHost.h"
#include "engine/UpdateEngine.h"

namespace p25 {

class Clock;

// One radio's line on a board: what its view says, in short.
struct RadioView {
  std::string port;
  std::string activity;
  std::string error;
  int percent = 0;
  std::string bytes;
  std::string time;
  bool finished = false;
};
// The line as the view has it; an activity of blanks leaves the last one standing.
void ApplyView(RadioView& line, const UpdateView& view);
// "m:ss" of a time in ms, as the live lines and the tables show it.
std::string Duration(uint64_t ms);

// How one radio's update ended.
struct RadioResult {
  UpdateOutcome outcome = UpdateOutcome::NotStarted;
  int32_t serial = 0;
  std::string esn;
  std::string family = "-";
  std::string errorLine;
  std::string radioState;     // the state the radio was left in
  std::string failureAdvice;  // what to do about a failed update
  std::string stoppedIn;      // the step a stop ended, if one did
  std::string logPath;
  std::string record;  // its service record, one line of JSON
  uint64_t ms = 0;
};

class RadioDisplay : public Display {
public:
  // Called by the main thread a few times a second while the radios are updated.
  virtual void Draw() {}
  virtual uint64_t DrawPeriodMicros() const { return 250'000; }
  virtual void Finished(size_t radio, const RadioResult& result) = 0;
  // Tells how every update ended; answers the exit status.
  virtual int Conclude(const std::vector<RadioResult>& results, bool stopped) = 0;
};

// live: on a terminal, redrawn in place.
std::unique_ptr<RadioDisplay> MakeDisplay(const std::vector<std::string>& ports, std::FILE* out, bool live,
                                          Clock& clock);

}  // namespace p25
