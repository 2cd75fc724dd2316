#pragma once
// The service bench: every port a position that updates radio after radio as they are connected.
#include <cstdio>
#include <string>

#include "CliOptions.h"

namespace p25 {

class Clock;
class StopSignal;

// Runs the positions of the options until the stop (Ctrl-C) or until --bench-count radios have been
// handled; answers the exit status as for several radios.
int RunBench(const CliOptions& options, Clock& clock, StopSignal& stop, std::FILE* out, bool interactive);

// Whether a --port names every device matching it rather than one.
bool IsPortPattern(const std::string& port);

}  // namespace p25
