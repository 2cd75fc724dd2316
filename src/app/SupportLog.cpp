/*
 * Builds the readable support log of each update: engine states and recovery-file actions, each
 * link request and link step, and, with tracing on, every byte on the wire. Text collects in text_
 * and Put hands it to a LogWriter, so the engine's thread only appends to memory. Begin starts a
 * file when a non-chained Start is entered, Conclude writes the summary and asks the writer to
 * finish, and Close or the destructor wait for it; Postscript can then add a line to the closed
 * file. A file in the log folder is renamed once after the radio's ESN. A log that cannot be kept
 * is told at most once through the notice callback.
 */
#include "app/SupportLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Version.h"
#include "app/Explanation.h"
#include "app/LogWriter.h"
#include "engine/UpdateEngine.h"
#include "images/Catalogue.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/LogFolder.h"
#include "platform/SerialDevice.h"
#include "platform/SystemInfo.h"
#include "protocol/MessageText.h"
#include "protocol/Messages.h"
#include "radio/RadioLink.h"


namespace p25 {

namespace {

// Eleven spaces, the width of Event's nine-digit time and its two spaces, so Detail lines sit
// under the event text.
constexpr char kIndent[] = "           ";

// Output longer than 159 characters is cut off by snprintf.
std::string Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// 1234 µs prints as 1.2 ms; Seconds prints 1500000 µs as 1.500 s.
std::string Duration(uint64_t micros) { return Format("%.1f ms", static_cast<double>(micros) / 1000.0); }

std::string Seconds(uint64_t micros) { return Format("%.3f s", static_cast<double>(micros) / 1e6); }

// "link error 3: Failed to receive frame from radio; system code 5: Input/output error"; the system
// code only where there is one, unless always.
std::string ErrorText(const LinkStatus& status, bool always = false) {
  std::string text = "link error " + std::to_string(status.ErrorCode()) + ": " +
                     (status.ErrorText().empty() ? std::string("no reason given") : status.ErrorText());
  if (const uint32_t system = status.SystemErrorCode(); system != 0)
    text += "; system code " + std::to_string(system) + ": " + SystemErrorText(system);
  else if (always)
    text += "; system code 0 (the system reported no error)";
  return text;
}

const char* FamilyName(uint32_t features) {
  // Any family other than Family503 is named 501.
  return FamilyOf(features) == ImageFamily::Family503 ? "503+" : "501";
}

struct WallClock {
  std::string iso;    // 2024-05-01T10:23:45.123+02:00
  std::string stamp;  // 20240501T102345
};

WallClock Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // Local time from whole seconds; ms % 1000 supplies the milliseconds.
  const LocalTime t = LocalTimeOf(ms / 1000);
  // The sign is printed apart from the absolute offset: -90 minutes prints as -01:30.
  const int offset = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
  return {Format("%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                 static_cast<int>(ms % 1000), t.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60),
          Format("%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second)};
}

}  // namespace

bool TraceRequestedByEnvironment() {
  const char* value = std::getenv("P25UPDATE_TRACE");
  // Any non-empty value other than "0" turns tracing on.
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

SupportLog::SupportLog(Clock& clock, SupportLogOptions options) : clock_(clock), options_(std::move(options)) {}

SupportLog::~SupportLog() {
  // An open update is concluded and the writer joined while the observers are still set; Detach
  // then unhooks this from the link and the engine.
  Close();
  Detach();
}

void SupportLog::Attach(RadioLink& link, UpdateEngine& engine) {
  link_ = &link;
  engine_ = &engine;
  link.SetCommandObserver(this);
  // Without the trace the port is not watched at all: the bytes cost nothing.
  if (options_.trace) link.Port().SetWireObserver(this);
  engine.SetObserver(this);
}

void SupportLog::Detach() {
  if (link_ != nullptr) {
    link_->SetCommandObserver(nullptr);
    // Cleared even when tracing never set it.
    link_->Port().SetWireObserver(nullptr);
  }
  if (engine_ != nullptr) engine_->SetObserver(nullptr);
  link_ = nullptr;
  engine_ = nullptr;
}

void SupportLog::Close() {
  // An update still open is summed up as unknown; after the join, Path is final.
  if (open_) Conclude(engine_, "unknown", "the log was closed before the update ended");
  if (writer_) writer_->Join();
  CheckWriter();
}

void SupportLog::EndByExit() {
  // Nothing to say without an open update and an engine to describe the radio.
  if (!open_ || engine_ == nullptr) return;
  const std::string outcome = std::string("ended by Exit in ") + UpdateStateName(state_);
  Event(outcome + ": the program was closed; nothing more was sent to the radio");
  Conclude(engine_, outcome, "the program was closed while the update ran");
}

std::string SupportLog::Path() const { return writer_ ? writer_->Path() : std::string(); }

void SupportLog::Postscript(const std::string& line) {
  // Only once the update is concluded and the writer has a path: the join puts the line after
  // everything the writer wrote, and it is appended to the file directly.
  if (open_ || !writer_ || writer_->Failed() || writer_->Path().empty()) return;
  writer_->Join();
  AppendDurably(writer_->Path(), line + "\n");
}

bool SupportLog::Failed() const { return writer_ && writer_->Failed(); }

// ---- The update's file ----

void SupportLog::Begin(const UpdateEngine& engine) {
  // An update still open is concluded first, so its file gets a summary before the new one starts.
  if (open_) Conclude(&engine, "unknown", "another update started");
  // Destroying the old writer joins its thread.
  writer_.reset();
  const WallClock now = Now();
  startMicros_ = clock_.ElapsedMicros();
  // A given file takes precedence over the folder; folder_ stays empty then.
  folder_ = options_.file.empty() ? options_.folder : std::string();
  // With neither, no writer is made and open_ stays false, so every callback returns early until
  // the next Begin.
  if (options_.file.empty() && folder_.empty()) {
    if (!noticed_ && options_.notice)
      options_.notice(std::string("No support log is kept: ") + NoLogFolderReason() + ".");
    noticed_ = true;
    return;
  }
  // Folder logs are named by the start time's stamp, and the folder is pruned to kLogFilesKept.
  writer_ = folder_.empty() ? std::make_unique<LogWriter>(options_.file)
                            : std::make_unique<LogWriter>(folder_, now.stamp, kLogFilesKept);
  open_ = true;
  // A given file is never renamed after the ESN, so it starts out named.
  named_ = folder_.empty();
  trace_ = WireTrace{};
  state_ = failedIn_ = UpdateState::Start;
  features_.reset();
  rates_.clear();
  lastFailed_.clear();
  openNotes_.clear();
  retries_ = requests_ = failedRequests_ = states_ = 0;
  text_ = options_.program + " support log\n";
  text_ += Format("Program    %s %s\n", options_.program.c_str(), P25_VERSION);
  text_ += "System     " + OperatingSystemText() + "\n";
  text_ += "Started    " + now.iso + "\n";
  WriteHeader(engine);
  Put();
}

void SupportLog::WriteHeader(const UpdateEngine& engine) {
  const PortChoice& port = engine.Port();
  if (!port.device.empty()) {
    const std::string& device = port.device;
    const std::string resolved = ResolvedDevicePath(device);
    text_ += "Port       " + port.name + " (device " + device +
             (resolved != device ? " = " + resolved : std::string()) + ")\n";
    const std::string adapter = SerialAdapterText(device);
    text_ += "Adapter    " + (adapter.empty() ? std::string("none found (not a USB adapter, or the system does not say)")
                                              : adapter) + "\n";
    if (const std::string latency = AdapterLatencyTimer(device); !latency.empty())
      text_ += "Latency    the adapter's latency timer is " + latency + " ms" +
               (std::atoi(latency.c_str()) > 1 ? ": every exchange may wait that long for the adapter" : "") + "\n";
  } else {
    text_ += "Port       none: no port of the list was chosen\n";
  }
  // chosenRate_ is kept for Conclude's line comparing the chosen rate with the one at the end.
  const int rate = chosenRate_ = engine.View().selectedBaudIndex;
  text_ += "Rate       " + (rate >= 0 && rate < kBaudRateCount ? std::to_string(kBaudRates[rate]) + " chosen"
                                                              : "row " + std::to_string(rate) + ": no rate") + "\n";
  text_ += options_.trace ? "Trace      on: every byte on the line, times in ms.us, -> to the radio, <- from it\n"
                          : "Trace      off\n";
  text_ += "\nTimes are milliseconds since the start.\n";
}

void SupportLog::Conclude(const UpdateEngine* engine, const std::string& outcome, const std::string& detail,
                          bool failed) {
  // Trace text still being collected goes out before the outcome.
  trace_.Finish(text_);
  const uint64_t total = SinceStart(clock_.ElapsedMicros());
  text_ += "\nOutcome    " + outcome + " after " + Seconds(total) + (detail.empty() ? "" : ": " + detail) + "\n";
  // With no engine, only the outcome and the request counts are written.
  if (engine != nullptr) {
    std::string radio = "serial number " + std::to_string(engine->RadioSerialNumber()) + ", ESN " +
                        (engine->RadioEsn().empty() ? std::string("unknown") : engine->RadioEsn());
    radio += features_ ? Format(", HW features 0x%08X, family %s", *features_, FamilyName(*features_))
                       : std::string(", HW features not read");
    text_ += "Radio      " + radio + "\n";
    auto rateAt = [](int row) { return row >= 0 && row < kBaudRateCount ? std::to_string(kBaudRates[row]) : "none"; };
    std::string rates = "chosen " + rateAt(chosenRate_) + ", at the end " + rateAt(engine->View().selectedBaudIndex);
    if (rates_.empty()) rates += "; the radio was not asked for a rate";
    for (size_t i = 0; i < rates_.size(); ++i)
      rates += Format("%s%u (%s)", i == 0 ? "; asked the radio for " : ", ", rates_[i].rate,
                      rates_[i].accepted ? "accepted" : "refused");
    text_ += "Rates      " + rates + "\n";
    if (!engine->RadioEsn().empty())
      text_ += "Recovery   " + engine->RecoveryPath() +
               (FileMayExist(engine->RecoveryPath()) ? " is kept\n" : " is not there\n");
    const std::string now = engine->DescribeRadio();
    text_ += "Radio now  " + now + "\n";
    // Advice only for a failure, and only when it says more than the Radio now line.
    if (const std::string advice = engine->FailureAdvice(); failed && advice != now) text_ += "Advice     " + advice + "\n";
  }
  text_ += Format("Requests   %d, %d of them failed; %d states entered\n", requests_, failedRequests_, states_);
  Put();
  open_ = false;
  // Finish returns at once; Close or Postscript wait for the file.
  writer_->Finish();
  CheckWriter();
}

void SupportLog::NameAfter(const std::string& esn) {
  // Renames once, at the first state where the ESN is known; a given file is never renamed.
  if (named_ || esn.empty()) return;
  named_ = true;
  writer_->AddToName(esn);
}

void SupportLog::Event(const std::string& text) {
  // Console bytes collected so far go first, so the lines keep their order.
  trace_.EndRuns(text_);
  // Milliseconds since the start, right-aligned in nine columns: 1234567 µs shows as 1234.
  text_ += Format("%9llu  ", static_cast<unsigned long long>(SinceStart(clock_.ElapsedMicros()) / 1000));
  text_ += text;
  text_ += '\n';
}

void SupportLog::Detail(const std::string& text) {
  text_ += kIndent;
  text_ += text;
  text_ += '\n';
}

void SupportLog::Put() {
  // Cleared even without a writer, so nothing piles up when no log is kept.
  if (writer_ && !text_.empty()) writer_->Append(text_);
  text_.clear();
}

void SupportLog::CheckWriter() {
  // noticed_ is shared with Begin's notice, so at most one notice is given overall.
  if (noticed_ || !writer_ || !writer_->Failed()) return;
  noticed_ = true;
  if (options_.notice)
    options_.notice("The support log could not be written (" + writer_->Failure() +
                    "); the update goes on without it.");
}

// ---- The engine ----

void SupportLog::StateEntered(const UpdateEngine& engine, UpdateState state, bool chained) {
  if (state == UpdateState::Start && !chained) Begin(engine);
  if (!open_) return;
  ++states_;
  // failedIn_ keeps the state the update was in before Failed, for UpdateFailed's outcome.
  if (state == UpdateState::Failed) failedIn_ = state_;
  state_ = state;
  // Tried at every state, so the file is renamed as soon as the ESN has been read.
  NameAfter(engine.RadioEsn());
  Event(chained ? std::string("step ") + UpdateStateName(state) + ", chained without a pause"
                : std::string("state ") + UpdateStateName(state));
  Put();
  // A state is entered at most every few seconds: the place to have the file catch up.
  if (!chained) writer_->Flush();
  CheckWriter();
}

void SupportLog::RecoveryFileAction(const UpdateEngine& engine, RecoveryAction action, bool ok) {
  if (!open_) return;
  const std::string number = std::to_string(engine.RadioSerialNumber());
  std::string what;
  switch (action) {
    case RecoveryAction::MovedHere:
      what = (ok ? "records moved here from " : "could not move the records here from ") + engine.MovedFrom();
      break;
    case RecoveryAction::Appended:
      what = ok ? "record of serial number " + number + " appended"
                : "could not append the record of serial number " + number + " (" +
                      SystemErrorText(engine.RecoveryWriteError()) + ")";
      break;
    case RecoveryAction::Restored:
      what = ok ? "serial number " + number + " written back into the radio" : "writing serial number " + number + " back failed";
      // The file's number wins; the other one is named so that the technician can tell.
      if (const int32_t atStart = engine.SerialNumberAtStart(); atStart != 0 && atStart != engine.RadioSerialNumber())
        what += "; the radio reported serial number " + std::to_string(atStart) + " at this update's start";
      break;
    case RecoveryAction::Kept: what = "kept: it may hold the only good copy of the serial number"; break;
    case RecoveryAction::Removed:
      what = ok ? "removed: the radio holds its serial number again" : "could not be removed";
      break;
    case RecoveryAction::RemovedNoNumber:
      what = ok ? "removed: it held no serial number to keep" : "could not be removed";
      break;
    case RecoveryAction::RemovedOtherRadio:
      what = ok ? "removed: a different radio answered" : "could not be removed (a different radio answered)";
      break;
  }
  Event("recovery file " + engine.RecoveryPath() + ": " + what);
  Put();
}

void SupportLog::UpdateFailed(const UpdateEngine& engine, const LinkStatus& link) {
  if (!open_) return;
  // Names the state before Failed, which StateEntered recorded in failedIn_.
  const std::string outcome = std::string("failed in ") + UpdateStateName(failedIn_);
  Event(outcome + ": " + engine.View().ErrorText);
  Detail(ErrorText(link, true));
  if (link_ != nullptr) {
    // A reason is added only when PortReason finds one from the error, a lost device and the
    // device path.
    if (const std::string reason = PortReason(link, link_->DeviceLost(), engine.Port().device); !reason.empty())
      Detail("Reason: " + reason);
  }
  Conclude(&engine, outcome, engine.View().ErrorText, true);
}

void SupportLog::UpdateCompleted(const UpdateEngine& engine) {
  if (!open_) return;
  Event("completed: " + engine.View().ActivityText);
  Conclude(&engine, "completed", engine.View().ActivityText);
}

void SupportLog::UpdateStopped(const UpdateEngine& engine) {
  if (!open_) return;
  const std::string outcome = std::string("stopped by the user in ") + UpdateStateName(state_);
  Event(outcome);
  Conclude(&engine, outcome, "");
}

// ---- The link ----

void SupportLog::CommandDone(const CommandReport& report) {
  if (!open_) return;
  ++requests_;
  const Level2Frame& request = report.message.TransmitFrame();
  // The request's frame holds its CRC once it was built; a request refused before that has none.
  const std::string what = request.length >= kMessageHeaderSize + 2
                               ? DescribeMessage(request.Data(), request.length - 2)
                               : Format("request 0x%02X, not sent", report.message.Id());
  // Counts repeats of a request right after it failed: fail, fail, ok on one request shows no
  // retry, retry 1, then retry 2.
  retries_ = what == lastFailed_ ? retries_ + 1 : 0;
  // Only a failed request is remembered; a success resets the count for the next report.
  lastFailed_ = report.ok ? std::string() : what;
  std::string result;
  if (report.ok) {
    result = "ok";
    if (const auto* serial = dynamic_cast<const ReadSerialNumberMessage*>(&report.message)) {
      result += ", serial number " + std::to_string(serial->SerialNumber());
    } else if (const auto* esn = dynamic_cast<const ReadEsnMessage*>(&report.message)) {
      result += ", ESN " + esn->Esn();
    } else if (const auto* features = dynamic_cast<const ReadHwFeaturesMessage*>(&report.message)) {
      features_ = features->Features();
      result += Format(", HW features 0x%08X, family %s", *features_, FamilyName(*features_));
    }
  } else {
    ++failedRequests_;
    // A refusal of an optional confirmation reports no error of its own.
    result = report.status.ErrorCode() == 0 ? "not confirmed" : "failed, " + ErrorText(report.status);
  }
  // Every rate change asked of the radio is listed, accepted or refused, for Conclude's Rates
  // line.
  if (const auto* rate = dynamic_cast<const ChangeBaudRateMessage*>(&report.message))
    rates_.push_back({rate->Value(), report.ok});
  // More than one send means the link repeated the request itself, apart from retries by the
  // engine.
  if (report.sends > 1) result += ", sent " + std::to_string(report.sends) + " times";
  if (retries_ > 0) result += ", retry " + std::to_string(retries_);
  Event(what + ": " + result + " (" + Duration(report.micros) + ")");
  Put();
}

void SupportLog::LinkStepDone(const LinkStepReport& report) {
  if (!open_) return;
  std::string what(report.what);
  if (what == "open") what += " " + std::string(report.device);
  what += " at " + std::to_string(report.baudRate) + " baud: ";
  what += report.ok ? std::string("ok") : "failed, " + ErrorText(report.status);
  Event(what + " (" + Duration(report.micros) + ")");
  // What the open did about latency, said again only when it changes.
  if (link_ != nullptr && report.ok && std::string_view(report.what) == "open") {
    const std::string notes = link_->Port().Device().OpenNotes();
    if (!notes.empty() && notes != openNotes_) Detail(notes);
    // Updated even when empty, so notes that come back after an open without any are shown again.
    openNotes_ = notes;
  }
  Put();
}

void SupportLog::WireBytes(WireDirection direction, uint64_t micros, uint32_t baudRate, const uint8_t* data,
                           size_t count) {
  if (!open_) return;
  // Attach registers this for wire bytes only with tracing on; times are made relative to the
  // start before the trace formats them.
  trace_.Feed(direction, SinceStart(micros), baudRate, data, count, text_);
  Put();
}

}  // namespace p25
