#pragma once
// The radio on every --port, each in an update session of its own on its own thread, drawn on one
// display; one radio is a fleet of one.
#include <cstdio>

#include "CliOptions.h"

namespace p25 {

class Clock;
class RadioDisplay;
class StopSignal;

// Updates the radio on every port of the options; answers the exit status. The stop ends every update
// as the window's Cancel does. in: where answers are read, or null when no one can answer.
int UpdateRadios(const CliOptions& options, Clock& clock, StopSignal& stop, RadioDisplay& display, std::FILE* in);

}  // namespace p25
