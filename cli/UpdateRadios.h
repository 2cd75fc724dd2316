#pragma once
// The radio on every --port, each in an update session of its own on its own thread, drawn on one
// display; one radio is a fleet of one.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "CliOptions.h"

namespace p25 {

class Clock;
class RadioDisplay;
class StopSignal;
struct RadioResult;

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
// in: where answers are read, or null when no one can answer.
void UpdateOne(const CliOptions& options, size_t radio, const std::string& port, Clock& clock, const StopSignal& stop,
               RadioDisplay& display, std::FILE* in, EsnRegistry& registry, RadioResult& result);

// Updates the radio on every port of the options; answers the exit status. The stop ends every update
// as the window's Cancel does. in: where answers are read, or null when no one can answer.
int UpdateRadios(const CliOptions& options, Clock& clock, StopSignal& stop, RadioDisplay& display, std::FILE* in);

}  // namespace p25
