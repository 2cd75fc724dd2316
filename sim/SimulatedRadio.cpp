// The radio's line side: byte intake, the console, frame reception and acknowledgement, the reply
// pipeline with its resends, and the timers that make the radio act on its own.
#include "SimulatedRadio.h"

#include <algorithm>

#include "link/Frames.h"
#include "protocol/MessageText.h"
#include "protocol/Messages.h"

namespace p25 {

namespace {
// The gap between the end of a request and the first byte of the radio's answer. SendFrame never
// starts a frame, acknowledgements included, earlier than this after now_.
constexpr uint64_t kTurnaroundMicros = 500;
// The delay SendText puts between now_ and the first byte of console text.
constexpr uint64_t kConsoleAnswerMicros = 1000;
// ConsoleByte drops printable characters past this count, so a long line keeps only its first 80.
constexpr size_t kConsoleLineLimit = 80;
constexpr const char* kPrompt = "> ";
}  // namespace

// Gives each mode a name for transcript notes; "?" covers a value outside the enumeration.
const char* ModeName(SimulatedRadio::Mode mode) {
  switch (mode) {
    case SimulatedRadio::Mode::Console: return "console";
    case SimulatedRadio::Mode::BootLoader: return "boot loader";
    case SimulatedRadio::Mode::FlashCode: return "FLASH code";
    case SimulatedRadio::Mode::Rebooting: return "rebooting";
    case SimulatedRadio::Mode::Off: return "off";
  }
  return "?";
}

SimulatedRadio::SimulatedRadio(Options options)
    : options_(std::move(options)), esnHigh_(options_.esnHigh), esnLow_(options_.esnLow) {
  memory_.serialNumber = options_.serialNumber;
  frame_.reserve(kLevel1Capacity);
  // Rebooting and Off are not starting states, so they fall back to Console. Only a console start
  // uses the configured rate; the boot loader and FLASH code start at 9600. PowerOn may still turn
  // Console into BootLoader when the firmware is incomplete.
  Mode start = options_.startMode;
  if (start == Mode::Rebooting || start == Mode::Off) start = Mode::Console;
  PowerOn(start, start == Mode::Console ? options_.startRate : 9600);
}

bool SimulatedRadio::LoadState(std::string& error) {
  if (options_.statePath.empty()) return true;
  bool found = false;
  // The radio is powered on afresh whether or not a state file was found, so volatile state
  // restarts on every successful load.
  if (!LoadRadioState(options_.statePath, memory_, found, error)) return false;
  if (found) Note("state loaded from " + options_.statePath);
  Mode start = options_.startMode;
  if (start == Mode::Rebooting || start == Mode::Off) start = Mode::Console;
  PowerOn(start, start == Mode::Console ? options_.startRate : 9600);
  return true;
}

bool SimulatedRadio::SaveState(std::string& error) const {
  // With an empty statePath, saving does nothing and reports success.
  if (options_.statePath.empty()) return true;
  return SaveRadioState(options_.statePath, memory_, error);
}

// A failed save is only written to the transcript, so an action that saves never fails because of
// it.
void SimulatedRadio::SaveQuietly() {
  std::string error;
  if (!SaveState(error)) Note("state not saved: " + error);
}

std::string SimulatedRadio::Esn() const { return FormatEsn(esnHigh_, esnLow_); }

// Searches linearly for an exact start address; an address inside a region but not at its start
// gives nullptr.
const FlashRegion* SimulatedRadio::RegionAt(uint32_t start) const {
  for (const FlashRegion& r : memory_.regions)
    if (r.start == start) return &r;
  return nullptr;
}

// Resets the receiver, the reply pipeline, the erase job, the reboot timer and the boot code. It
// leaves out_ and txFree_ alone, so bytes already scheduled still go out unless the caller clears
// them first.
void SimulatedRadio::PowerOn(Mode mode, uint32_t rate) {
  // Without complete firmware there is no console to come up: the boot loader waits instead.
  if (mode == Mode::Console && !memory_.FirmwareValid()) {
    mode = Mode::BootLoader;
    rate = 9600;
  }
  mode_ = mode;
  rate_ = rate;
  inFrame_ = false;
  frameCount_ = 0;
  consoleLine_.clear();
  replies_.clear();
  inFlight_ = {};
  erase_ = {};
  rebooting_ = false;
  bootCode_.clear();
  bootStart_ = 0;
  bootSigned_ = false;
  currentRegion_ = -1;
}

void SimulatedRadio::PowerCycle() {
  // Clearing out_ and moving txFree_ to now_ drops anything half sent, so the fresh radio's first
  // byte does not queue behind old output.
  out_.clear();
  txFree_ = now_;
  PowerOn(Mode::Console, options_.startRate);
  Note(std::string("power on: ") + ModeName(mode_) + " at " + std::to_string(rate_));
}

void SimulatedRadio::SwitchOff() {
  out_.clear();
  txFree_ = now_;
  PowerOn(Mode::Off, rate_);
  mode_ = Mode::Off;
  Note("switched off");
}

void SimulatedRadio::LosePower() {
  // Unlike SwitchOff, this sets powerLost_, so PowerFailsOn cannot trigger a second time. The save
  // keeps the flash as written so far.
  powerLost_ = true;
  out_.clear();
  txFree_ = now_;
  PowerOn(Mode::Off, rate_);
  mode_ = Mode::Off;
  Note("power lost");
  SaveQuietly();
}

void SimulatedRadio::StartReboot() {
  // Keeps the current rate while the radio is silent. rebooting_ arms the timer that FireTimer
  // later uses to bring the console back at 9600.
  ++counters_.reboots;
  const uint32_t rate = rate_;
  PowerOn(Mode::Rebooting, rate);
  mode_ = Mode::Rebooting;
  rebooting_ = true;
  // The acknowledgement already queued still goes out; the silence starts after it.
  rebootDoneAt_ = std::max(txFree_, now_) + options_.rebootMicros;
  Note("rebooting");
  SaveQuietly();
}

void SimulatedRadio::EnterBootLoader() {
  // Repeated EnterBootMode notices are ignored once the boot loader runs, so a download under way
  // is kept.
  if (mode_ == Mode::BootLoader) return;
  PowerOn(Mode::BootLoader, 9600);
  Note("boot loader");
}

// ---- Time ----

std::optional<uint64_t> SimulatedRadio::NextTimer() const {
  std::optional<uint64_t> next;
  // Only one reply time counts: the resend time of the in-flight frame, or else the head of the
  // queue's notBefore, because later replies wait behind it. An erase offers whichever comes
  // first, its next notice or its end.
  const auto consider = [&next](uint64_t t) {
    if (!next || t < *next) next = t;
  };
  if (inFlight_.active) consider(inFlight_.resendAt);
  else if (!replies_.empty()) consider(replies_.front().notBefore);
  if (erase_.active) consider(std::min(erase_.nextNoticeAt, erase_.doneAt));
  if (rebooting_) consider(rebootDoneAt_);
  return next;
}

std::optional<uint64_t> SimulatedRadio::NextWakeup() const {
  std::optional<uint64_t> next = NextTimer();
  // Send never schedules a byte before txFree_, and txFree_ moves back to now_ only after out_ is
  // cleared. So out_ stays in due order and its front is the earliest byte.
  if (!out_.empty() && (!next || out_.front().due < *next)) next = out_.front().due;
  return next;
}

void SimulatedRadio::RunUntil(uint64_t nowMicros) {
  // Timers fire one at a time in due order, and NextTimer is asked again after each because a
  // firing can arm a new timer. With a reply never acknowledged and a target 2 s away, the resends
  // fire in turn, each scheduling the next.
  for (auto t = NextTimer(); t && *t <= nowMicros; t = NextTimer()) {
    // Moving now_ to the timer's time first means whatever the timer schedules is stamped with its
    // firing time, not the later target. The max keeps now_ from going backwards when a timer was
    // already overdue.
    now_ = std::max(now_, *t);
    FireTimer(*t);
  }
  now_ = std::max(now_, nowMicros);
}

void SimulatedRadio::FireTimer(uint64_t at) {
  // A finished reboot ends the firing: PowerOn has cleared the erase job and the reply pipeline,
  // so nothing else can be due.
  if (rebooting_ && rebootDoneAt_ <= at) {
    PowerOn(Mode::Console, 9600);
    Note(std::string("restarted: ") + ModeName(mode_));
    // "OK" goes out only if PowerOn kept Console. A radio with incomplete firmware comes back in
    // its boot loader and stays quiet.
    if (mode_ == Mode::Console && !options_.faults.neverSayOk) SendText("\r\nOK\r\n");
    return;
  }
  // When both are due at once, the end of the erase wins over a notice.
  if (erase_.active && erase_.doneAt <= at) {
    FinishErase();
  } else if (erase_.active && erase_.nextNoticeAt <= at) {
    // The notice schedule advances even when a notice is skipped, which keeps a steady one-second
    // beat.
    erase_.nextNoticeAt += kNoticeMicros;
    // A notice is a sign of life; one waiting for its acknowledgement is enough.
    if (!inFlight_.active && replies_.empty()) {
      ++counters_.notices;
      // A notice has no info bytes and travels through the same queue and resend logic as any
      // other reply.
      QueueReply({kIdEraseFlash, 0x10 | static_cast<uint8_t>(MessageType::Notice), 0}, 0);
    }
  }
  if (inFlight_.active && inFlight_.resendAt <= at) {
    // sends is 1 after the first transmission, so with kResends 3 a reply goes out at most four
    // times before it is dropped.
    if (inFlight_.sends <= kResends) {
      TransmitInFlight();
    } else {
      Note("reply given up: never acknowledged");
      inFlight_.active = false;
    }
  }
  // Lets the next queued reply go once the in-flight one is gone and the queued one's notBefore
  // has come.
  PumpReplies();
}

// ---- Receiving ----

void SimulatedRadio::Hear(uint64_t atMicros, uint8_t byte, uint32_t senderRate) {
  // Timers due before this byte's stop bit act first, so the byte meets the radio in the state it
  // would really be in.
  RunUntil(atMicros);
  if (mode_ == Mode::Off || mode_ == Mode::Rebooting) return;
  heard_.clear();
  // heard_ receives whatever the garbler makes of the byte given the sender's rate and the radio's
  // rate.
  garbler_.Pass(byte, senderRate, rate_, heard_);
  for (uint8_t b : heard_) TakeByte(b);
}

bool SimulatedRadio::FramedProtocol() const {
  // On the console, frames are understood only at 9600; at 19200 a start byte is ordinary console
  // input.
  return mode_ == Mode::BootLoader || mode_ == Mode::FlashCode || (mode_ == Mode::Console && rate_ == 9600);
}

void SimulatedRadio::TakeByte(uint8_t byte) {
  // A start byte always restarts collection and discards any partial frame.
  if (FramedProtocol() && byte == kStartByte) {
    inFrame_ = true;
    frameCount_ = 0;
  } else if (!inFrame_) {
    // Outside a frame, bytes reach the console only in console mode; in other modes they are
    // dropped.
    if (mode_ == Mode::Console) ConsoleByte(byte);
    return;
  }
  // Bytes past the collection area are counted, not stored, so the frame is refused as too long.
  if (frameCount_ < kLevel1Capacity) {
    if (frame_.size() <= static_cast<size_t>(frameCount_)) frame_.resize(frameCount_ + 1);
    frame_[frameCount_] = byte;
  }
  // The count stops one past capacity, which marks the frame as overlong without growing further.
  if (frameCount_ <= kLevel1Capacity) ++frameCount_;
  // The end byte is stored and counted like the others before the frame is handed on.
  if (byte == kEndByte) {
    inFrame_ = false;
    FrameArrived();
  }
}

void SimulatedRadio::FrameArrived() {
  Level1Frame wire;
  const int stored = std::min(frameCount_, kLevel1Capacity);
  std::copy_n(frame_.begin(), stored, wire.Data());
  // The wire frame carries the full count, which may be one past what was copied, while the raw
  // trace holds only the stored bytes.
  wire.length = frameCount_;
  const std::vector<uint8_t> raw(frame_.begin(), frame_.begin() + stored);
  Level2Frame frame;
  if (!wire.Decode(frame) || !frame.CheckCrc()) {
    ++counters_.badFrames;
    Trace(false, raw, "bad frame, ignored");
    return;
  }
  // An empty message is an acknowledgement. A confirmed ChangeBaudRate switches the rate only now,
  // so the confirmation itself left at the old rate. An acknowledgement with nothing in flight
  // changes nothing.
  if (frame.length == 0) {
    Trace(false, raw, "ack");
    if (inFlight_.active) {
      const uint32_t newRate = inFlight_.reply.rateAfterAck;
      inFlight_.active = false;
      if (newRate != 0) {
        rate_ = newRate;
        Note("rate now " + std::to_string(rate_));
      }
      PumpReplies();
    }
    return;
  }
  ++counters_.requests;
  const int dropEvery = options_.faults.dropEveryNthRequest;
  // With dropEvery 3, the 3rd, 6th and later multiples are lost: no acknowledgement, no action,
  // and any reply in flight keeps resending.
  if (dropEvery > 0 && counters_.requests % dropEvery == 0) {
    ++counters_.droppedRequests;
    Trace(false, raw, "lost: " + DescribeMessage(frame.Data(), frame.length));
    return;
  }
  // Power fails on hearing the write, before any acknowledgement or action, so that block never
  // reaches flash.
  if (PowerFailsOn(frame.Data(), frame.length)) {
    Trace(false, raw, DescribeMessage(frame.Data(), frame.length));
    LosePower();
    return;
  }
  Trace(false, raw, DescribeMessage(frame.Data(), frame.length));
  // A write acted on whose acknowledgement is lost on the line: the updater sends the same write again.
  bool ackLost = false;
  if (frame.Data()[0] == kIdWriteFlash) {
    const int every = options_.faults.loseEveryNthWriteAck;
    // With every 4, the 4th, 8th and later multiples of WriteFlash are carried out but not
    // acknowledged.
    ackLost = every > 0 && ++counters_.writeRequests % every == 0;
  }
  if (ackLost)
    Note("acknowledgement lost");
  else
    SendAck();
  // A new request means the updater has finished with whatever the radio still had to say.
  inFlight_.active = false;
  replies_.clear();
  // The acknowledgement is queued before HandleRequest runs, so its bytes leave ahead of any
  // reply.
  HandleRequest(frame.Data(), frame.length);
}

void SimulatedRadio::ConsoleByte(uint8_t byte) {
  // Only CR ends a line. LF, other control bytes and characters past the limit are dropped, and
  // nothing is echoed.
  if (byte == '\r') {
    const std::string line = consoleLine_;
    consoleLine_.clear();
    ConsoleLine(line);
  } else if (byte >= 0x20 && byte < 0x7F && consoleLine_.size() < kConsoleLineLimit) {
    consoleLine_.push_back(static_cast<char>(byte));
  }
}

void SimulatedRadio::ConsoleLine(const std::string& line) {
  // Leading and trailing spaces are trimmed; an empty or all-space line gets only a fresh prompt.
  const size_t begin = line.find_first_not_of(' ');
  const std::string command = begin == std::string::npos ? "" : line.substr(begin, line.find_last_not_of(' ') - begin + 1);
  if (command.empty()) {
    SendText(std::string("\r\n") + kPrompt);
    return;
  }
  Trace(false, {line.begin(), line.end()}, "console: " + command);
  // The command must begin exactly with "/baud ". The value is compared as decimal text, so "/baud
  // 09600" counts as invalid.
  if (command.rfind("/baud ", 0) == 0) {
    const std::string value = command.substr(6);
    for (uint32_t rate : {9600u, 19200u, 38400u}) {
      if (value == std::to_string(rate)) {
        // The prompt is queued before rate_ changes, and Send stamps each byte with the rate at
        // the time of queueing, so the prompt still leaves at the old rate.
        SendText(std::string("\r\n") + kPrompt);
        rate_ = rate;
        Note("console rate now " + value);
        return;
      }
    }
    SendText(std::string("\r\nInvalid baud rate\r\n") + kPrompt);
    return;
  }
  SendText(std::string("\r\nUnknown command\r\n") + kPrompt);
}

// ---- Sending ----

void SimulatedRadio::Send(const std::vector<uint8_t>& bytes, uint64_t notBefore) {
  // Bytes leave back to back: the batch starts at the later of notBefore and the end of earlier
  // output, and each due time is that byte's stop bit. With pacedLine off, every byte in the batch
  // is due at once.
  uint64_t t = std::max(notBefore, txFree_);
  const uint64_t step = options_.pacedLine ? ByteMicros(rate_) : 0;
  for (uint8_t b : bytes) {
    t += step;
    out_.push_back({t, b, rate_});
  }
  txFree_ = t;
}

void SimulatedRadio::SendText(const std::string& text) {
  Send({text.begin(), text.end()}, now_ + kConsoleAnswerMicros);
}

void SimulatedRadio::SendFrame(const std::vector<uint8_t>& message, bool corrupt) {
  Level2Frame frame;
  std::copy(message.begin(), message.end(), frame.Data());
  frame.length = static_cast<int>(message.size());
  frame.AppendCrc();
  // AppendCrc has just put the CRC at the end, so this flip damages the CRC.
  if (corrupt) frame.Data()[frame.length - 1] ^= 0x5A;
  Level1Frame wire;
  wire.Encode(frame);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < options_.faults.noiseBytes; ++i) {
    // A linear congruential step for each junk byte, so the noise differs from frame to frame but
    // repeats from run to run.
    noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
    uint8_t junk = static_cast<uint8_t>(noiseSeed_ >> 16);
    if (junk == kStartByte) junk = 0x00;  // noise that opened a frame would eat the real one
    bytes.push_back(junk);
  }
  bytes.insert(bytes.end(), wire.Data(), wire.Data() + wire.length);
  // Noise and frame go out as one batch, no sooner than the turnaround after now_.
  Send(bytes, now_ + kTurnaroundMicros);
  std::string text = message.empty() ? "ack" : DescribeMessage(message.data(), static_cast<int>(message.size()));
  if (corrupt) text += " (CRC corrupted)";
  Trace(true, {wire.Data(), wire.Data() + wire.length}, std::move(text));
}

void SimulatedRadio::SendAck() { SendFrame({}, false); }

void SimulatedRadio::QueueReply(std::vector<uint8_t> message, uint64_t delayMicros, uint32_t rateAfterAck) {
  // The delay counts from now_. With an idle pipeline and no delay, PumpReplies sends the reply at
  // once.
  replies_.push_back({std::move(message), now_ + delayMicros, rateAfterAck});
  PumpReplies();
}

void SimulatedRadio::PumpReplies() {
  // Replies leave strictly one at a time: the next waits until the in-flight one is acknowledged
  // or given up.
  if (inFlight_.active || replies_.empty() || replies_.front().notBefore > now_) return;
  if (mode_ == Mode::Off || mode_ == Mode::Rebooting) {
    replies_.clear();
    return;
  }
  inFlight_.active = true;
  inFlight_.reply = std::move(replies_.front());
  inFlight_.sends = 0;
  replies_.pop_front();
  TransmitInFlight();
}

void SimulatedRadio::TransmitInFlight() {
  // replyFrames_ counts every transmission, resends included, so corruptEveryNthReply can also
  // corrupt a resend.
  ++replyFrames_;
  ++counters_.replies;
  if (inFlight_.sends > 0) ++counters_.resends;
  const int every = options_.faults.corruptEveryNthReply;
  SendFrame(inFlight_.reply.message, every > 0 && replyFrames_ % every == 0);
  ++inFlight_.sends;
  // The resend timer runs from the end of the frame's last byte, or from now if that is later.
  inFlight_.resendAt = std::max(txFree_, now_) + kResendMicros;
}

void SimulatedRadio::Trace(bool fromRadio, const std::vector<uint8_t>& bytes, std::string text) {
  // Without an observer, events are discarded.
  if (!observer_) return;
  observer_(TraceEvent{now_, fromRadio, rate_, bytes, std::move(text)});
}

bool SimulatedRadio::TakeOutput(uint64_t nowMicros, uint8_t& byte, uint32_t& rate) {
  // Hands over one byte per call; the caller loops until this returns false.
  if (out_.empty() || out_.front().due > nowMicros) return false;
  byte = out_.front().byte;
  rate = out_.front().rate;
  out_.pop_front();
  return true;
}

}  // namespace p25
