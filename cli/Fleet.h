#pragma once
// Several radios at once: one update session per port, each on its own thread, one display for all,
// and a summary at the end. The service bench updates each of its radios the same way.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "CliOptions.h"
#include "engine/UpdateEngine.h"

namespace p25 {

class Clock;
class StopSignal;

// What one radio shows, as its session's window would; written by the radio's thread, read by the
// display under the board's lock.
struct RadioView {
  std::string port;
  std::string activity;
  std::string error;
  int percent = 0;
  std::string bytes;
  std::string time;
  bool finished = false;
};

struct RadioResult {
  UpdateOutcome outcome = UpdateOutcome::NotStarted;
  int32_t serial = 0;
  std::string esn;
  std::string family = "-";
  std::string errorLine;
  std::string radioState;
  std::string stoppedIn;
  std::string logPath;
  std::string record;  // its service record, one line of JSON
  uint64_t ms = 0;
};

// Where the radios' updates are shown: a line per radio, and lines that must be seen whatever the pace.
class RadioDisplay {
public:
  virtual void Update(size_t radio, const std::function<void(RadioView&)>& change) = 0;
  virtual void Event(size_t radio, const std::string& text) = 0;

protected:
  ~RadioDisplay() = default;
};

// Which port has which radio: one radio connected twice must not be updated twice at once.
class EsnRegistry {
public:
  std::string Claim(const std::string& esn, const std::string& port) {
    std::lock_guard lock(mutex_);
    auto [it, added] = owners_.emplace(esn, port);
    if (added || it->second == port) return {};
    return "This radio (ESN " + esn + ") is already being updated on " + it->second;
  }
  // Its update over, the radio may be connected elsewhere.
  void Release(const std::string& esn, const std::string& port) {
    std::lock_guard lock(mutex_);
    auto it = owners_.find(esn);
    if (it != owners_.end() && it->second == port) owners_.erase(it);
  }

private:
  std::mutex mutex_;
  std::map<std::string, std::string> owners_;
};

// One radio's whole update on port, on the calling thread, shown as radio number radio of the display.
void UpdateOne(const CliOptions& options, size_t radio, const std::string& port,
               std::string (*deviceName)(const std::string&), Clock& clock, const StopSignal& stop,
               RadioDisplay& board, EsnRegistry& registry, RadioResult& result);

// Updates the radio on every port of the options; answers the exit status. The stop ends every update
// as the window's Cancel does.
int RunFleet(const CliOptions& options, std::string (*deviceName)(const std::string&), Clock& clock, StopSignal& stop,
             std::FILE* out, bool interactive);

}  // namespace p25
