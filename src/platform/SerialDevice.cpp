/*
 * Fallbacks for devices that watch neither input nor loss: both waits simply pass on the clock.
 */
#include "platform/SerialDevice.h"

#include "platform/Clock.h"

namespace p25 {

void SerialDevice::WaitForInput(Clock& clock, uint64_t maxMicros) { clock.SleepMicros(maxMicros); }

bool SerialDevice::Pause(Clock& clock, uint64_t micros) { return clock.PauseMicros(micros); }

}  // namespace p25
