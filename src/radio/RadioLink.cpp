/*
 * Runs the serial session with the radio: opening and closing the port at a rate, and typing into
 * the radio's text console to move it from 19200 to 9600. It also probes for a radio and watches
 * the line for "OK". Connect and Answers open the port at 19200, reopen it at 9600 and record what
 * they did in condition_. Opens and console steps go through Observed, which times them with the
 * clock and reports them to the observer when one is set.
 */
#include "radio/RadioLink.h"

#include <array>

#include "platform/Clock.h"

namespace p25 {

namespace {
// Two carriage returns wake the console, and the rate command ends with the same pair.
constexpr char kWakeUp[] = "\r\r";
constexpr char kRateCommand[] = "/baud 9600\r\r";
constexpr size_t kConsoleReadSize = 20;
}  // namespace

RadioLink::RadioLink(std::unique_ptr<SerialDevice> device, Clock& clock)
    : channel_(status_, std::move(device), clock), clock_(clock) {}

// Closes the port on destruction whether or not open_ is set.
RadioLink::~RadioLink() { Port().Close(); }

template <typename Step>
bool RadioLink::Observed(std::string_view what, const std::string& device, uint32_t baudRate, Step step) {
  if (observer_ == nullptr) return step();
  const uint64_t start = clock_.ElapsedMicros();
  const bool ok = step();
  observer_->LinkStepDone({what, device, baudRate, ok, start, clock_.ElapsedMicros() - start, status_});
  return ok;
}

bool RadioLink::OpenComms(const std::string& deviceName, uint32_t baudRate) {
  status_.SetActivity("Opening communications with radio");
  if (open_) {
    CloseComms();
    open_ = false;
  }
  // open_ is set only on success. portOpened, once set, stays true until ResetCondition.
  const bool result = Observed("open", deviceName, baudRate, [&] { return Port().Open(deviceName, baudRate); });
  if (result) {
    open_ = true;
    condition_.portOpened = true;
  }
  return result;
}

bool RadioLink::CloseComms() {
  status_.SetActivity("Closing communications with radio");
  // Returns whether the port really was open, and false when this link had not opened it.
  if (!open_) return false;
  const bool held = Port().IsOpen();
  Port().Close();
  open_ = false;
  return held;
}

bool RadioLink::WriteEachByte(const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (!Port().Write(&byte, 1)) return false;
  }
  return true;
}

bool RadioLink::DrainConsole(size_t& got) {
  std::array<uint8_t, kConsoleReadSize> scratch{};
  return Port().Read(scratch.data(), scratch.size(), got);
}

bool RadioLink::SendConsoleBaudCommand() {
  size_t got = 0;
  const bool woke = WriteEachByte(kWakeUp, 2);
  clock_.SleepMs(500);
  DrainConsole(got);
  // The console's reply is drained even when the wake-up failed, before giving up.
  if (!woke) return false;
  for (size_t i = 0; i < sizeof kRateCommand - 1; ++i) {
    // Each of the 12 command bytes is written on its own after a 1 ms pause.
    clock_.SleepMs(1);
    if (!WriteEachByte(kRateCommand + i, 1)) return false;
  }
  WriteEachByte(kWakeUp, 2);
  clock_.SleepMs(1000);
  return DrainConsole(got);
}

bool RadioLink::ProbeConsole() {
  size_t got = 0;
  DrainConsole(got);
  bool written = WriteEachByte(kWakeUp, 2);
  clock_.SleepMs(100);
  DrainConsole(got);
  if (written) written = WriteEachByte(kWakeUp, 2);
  if (!written) return false;
  clock_.SleepMs(500);
  std::array<uint8_t, kConsoleReadSize> answer{};
  got = 0;
  // A reply counts only if at least 4 bytes came and they begin with CR LF.
  if (Port().Read(answer.data(), answer.size(), got) && got >= 4 && answer[0] == 0x0D && answer[1] == 0x0A)
    return true;
  status_.ReportError(kErrorPortWrite, "Failed to Comm with Radio");
  return false;
}

bool RadioLink::Connect(const std::string& deviceName) {
  if (!OpenComms(deviceName, 19200)) return false;
  // Moves to ConsoleAt9600 only from Untouched, so a later Connect does not overwrite BootLoader
  // or a later mode.
  if (condition_.mode == RadioCondition::Mode::Untouched) condition_.mode = RadioCondition::Mode::ConsoleAt9600;
  // The result of the rate step is not checked: the port is reopened at 9600 either way. Connect
  // returns that reopen's result, and the probe below is observed but does not change it.
  Observed("console /baud 9600", deviceName, 19200, [this] { return SendConsoleBaudCommand(); });
  CloseComms();
  const bool result = OpenComms(deviceName, 9600);
  Observed("console probe", deviceName, 9600, [this] { return ProbeConsole(); });
  return result;
}

bool RadioLink::Answers(const std::string& deviceName) {
  bool found = false;
  if (OpenComms(deviceName, 19200)) {
    found = ProbeConsole();
    // A lost device skips the retry at 9600, since no answer can come.
    if (!found && !DeviceLost()) {
      CloseComms();
      std::string esn;
      found = OpenComms(deviceName, 9600) && ReadEsn(esn);
    }
  }
  CloseComms();
  // Resetting after the look leaves no trace of Answers in condition_, and Heard then counts bytes
  // from here.
  ResetCondition();
  return found;
}

bool RadioLink::PollForOk() {
  // okTail_ holds at most the last two bytes, with the oldest dropped before each read. From "xO",
  // dropping gives "O", and reading 'K' gives "OK".
  if (okTail_.size() == 2) okTail_.erase(0, 1);
  uint8_t byte = 0;
  size_t got = 0;
  // A read that brings no byte returns false and leaves the tail unchanged.
  if (!Port().Read(&byte, 1, got) || got == 0) return false;
  okTail_.push_back(static_cast<char>(byte));
  return okTail_ == "OK";
}

}  // namespace p25
