/*
 * Runs the port over a SerialDevice. Failures are reported to LinkStatus, and bytes written or
 * read are copied to an optional wire observer. NextByte serves the receive buffer and refills it
 * under a poll timer that counts only time spent waiting for input, so StartTimer bounds the wait.
 */
#include "link/SerialPort.h"

#include <algorithm>

#include "platform/Clock.h"

namespace p25 {

namespace {
// Ceiling of 30000 over the baud rate: 9600 gives 39599/9600 = 4. A zero rate returns 30000 rather
// than dividing by zero.
uint32_t WriteMultiplierFor(uint32_t baudRate) {
  return baudRate == 0 ? 30000u : (30000u + baudRate - 1) / baudRate;
}
}  // namespace

SerialPort::SerialPort(LinkStatus& status, std::unique_ptr<SerialDevice> device, Clock& clock)
    : status_(status), device_(std::move(device)), clock_(clock) {
  timeouts_.writeTotalTimeoutMultiplier = WriteMultiplierFor(baudRate_);
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& name, uint32_t baudRate) {
  // Set before opening, so that Configure applies this rate and its matching write timeout.
  baudRate_ = baudRate;
  timeouts_.writeTotalTimeoutMultiplier = WriteMultiplierFor(baudRate);
  // A handle still held is let go first, so a failed reopen leaves the port closed on every backend.
  device_->Close();
  if (!device_->Open(name)) {
    status_.ReportSystemError(kErrorPortOpen, "Failed to open communications port", device_->LastError());
    return false;
  }
  if (!Configure()) {
    device_->Close();
    return false;
  }
  return true;
}

bool SerialPort::Configure() {
  // Each step runs only if the one before it succeeded, and only the first failure is reported.
  if (!device_->GetState()) {
    status_.ReportSystemError(kErrorPortConfiguration, "Failed to get state of communications port",
                              device_->LastError());
    return false;
  }
  if (!device_->SetState(baudRate_)) {
    status_.ReportSystemError(kErrorPortConfiguration, "Failed to configure communications port",
                              device_->LastError());
    return false;
  }
  if (!device_->SetTimeouts(timeouts_)) {
    status_.ReportSystemError(kErrorPortConfiguration, "Failed to set communications port timeout",
                              device_->LastError());
    return false;
  }
  return true;
}

void SerialPort::Close() { device_->Close(); }

bool SerialPort::Read(uint8_t* destination, size_t count, size_t& bytesRead) {
  const bool read = device_->Read(destination, count, bytesRead);
  // Only successful reads count toward BytesReceived and reach the observer.
  if (read) received_ += bytesRead;
  if (wire_ != nullptr && read && bytesRead > 0)
    wire_->WireBytes(WireDirection::FromRadio, clock_.ElapsedMicros(), baudRate_, destination, bytesRead);
  if (!read) {
    bytesRead = 0;
    status_.ReportSystemError(kErrorPortRead, "Failed to read from serial port", device_->LastError());
    return false;
  }
  return true;
}

bool SerialPort::Write(const uint8_t* data, size_t count) {
  size_t written = 0;
  const bool sent = device_->Write(data, count, written);
  // The observer gets the bytes written even when the write then fails; the min keeps the count
  // within the buffer.
  if (wire_ != nullptr && written > 0)
    wire_->WireBytes(WireDirection::ToRadio, clock_.ElapsedMicros(), baudRate_, data, std::min(written, count));
  if (!sent) {
    status_.ReportSystemError(kErrorPortWrite, "Failed to write to serial port", device_->LastError());
    return false;
  }
  // A short write carries no system error, so it is reported with its text alone.
  if (written < count) {
    status_.ReportError(kErrorPortWrite, "Failed to write full message to serial port");
    return false;
  }
  return true;
}

bool SerialPort::FlushInput() {
  std::array<uint8_t, kReceiveBufferSize> scratch{};
  bool result = true;
  for (;;) {
    size_t got = 0;
    if (!Read(scratch.data(), scratch.size(), got)) {
      result = false;
      break;
    }
    if (got == 0) break;
  }
  available_ = 0;
  readPosition_ = 0;
  return result;
}

bool SerialPort::Pause(uint64_t micros) {
  const bool lostBefore = DeviceLost();
  const bool going = device_->Pause(clock_, micros);
  // Reported only when the loss happens during this pause, so a loss that is already known is not
  // reported again.
  if (!lostBefore && DeviceLost() && IsOpen())
    status_.ReportSystemError(kErrorPortRead, "Failed to read from serial port", device_->LastError());
  return going;
}

void SerialPort::StartTimer(int32_t ms) {
  waitedMicros_ = 0;
  // Counts whole ticks only: 500 ms gives 50, while anything under 10 ms gives 0 and the timer
  // never runs.
  tickLimit_ = ms / kTickMs;
}

bool SerialPort::TimerRunning() const {
  return tickLimit_ > 0 && waitedMicros_ < static_cast<uint64_t>(tickLimit_) * kTickMs * 1000;
}

void SerialPort::TimerTick() {
  const uint64_t limit = tickLimit_ > 0 ? static_cast<uint64_t>(tickLimit_) * kTickMs * 1000 : 0;
  const uint64_t room = limit > waitedMicros_ ? limit - waitedMicros_ : 0;
  // Waits for one tick, less when less room is left, and at least 1 µs.
  const uint64_t want = std::min<uint64_t>(uint64_t{kTickMs} * 1000, std::max<uint64_t>(room, 1));
  const uint64_t start = clock_.ElapsedMicros();
  device_->WaitForInput(clock_, want);
  const uint64_t spent = clock_.ElapsedMicros() - start;
  waitedMicros_ += std::min(spent, want);
}

bool SerialPort::NextByte(uint8_t& byte, bool& got) {
  got = false;
  bool result = true;
  if (available_ == 0) {
    while (TimerRunning()) {
      TimerTick();
      readPosition_ = 0;
      result = Read(receiveBuffer_.data(), receiveBuffer_.size(), available_);
      // A failed read on a device that is still present keeps polling. The loop stops when bytes
      // arrive, when the device is lost, or when the timer runs out.
      if (available_ > 0 || (!result && DeviceLost())) break;
    }
    if (!result) return false;
  }
  if (available_ > 0) {
    byte = receiveBuffer_[readPosition_++];
    --available_;
    got = true;
  }
  return result;
}

}  // namespace p25
