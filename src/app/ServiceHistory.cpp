/*
 * Builds one JSON record per update attempt from engine and link callbacks and appends it to the
 * service history when the attempt ends. A non-chained Start entered in StateEntered opens a fresh
 * record in Begin; StateEntered and CommandDone then track the state, the images written and
 * signed, the serial numbers and hardware features; UpdateFailed, UpdateCompleted and
 * UpdateStopped each call Conclude, which fills in the rest, closes the support log so its final
 * name is known, and appends the record. AppendHistoryRecord finds the last record's hash in the
 * file's tail, seals the new record after it and rewrites the head, all under the file's lock.
 * Trouble writing is told through the notice callback at most once per ServiceHistory.
 */
#include "app/ServiceHistory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Version.h"
#include "app/SupportLog.h"
#include "engine/UpdateEngine.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/Digest.h"
#include "platform/FileSystem.h"
#include "platform/LockedFile.h"
#include "platform/LogFolder.h"
#include "platform/SystemInfo.h"
#include "protocol/Messages.h"
#include "radio/RadioLink.h"

namespace p25 {

namespace {

using nlohmann::json;

// Enough for the last few records; a longer tail is read only when no record is in this one.
constexpr uint64_t kTailBytes = 64 * 1024;

// UTC with milliseconds, as YYYY-MM-DDThh:mm:ss.mmmZ; C++20 chrono days split the date from the
// time of day.
std::string UtcNow() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  // Flooring, not truncating, keeps the time of day from going negative.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

// Zero-padded to eight upper-case digits: 0x1F becomes 0x0000001F.
std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Empty text becomes JSON null.
json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// The image slot a state writes or signs; -1 for any other state.
int SlotWritten(UpdateState state, bool& signing) {
  // signing is reassigned for each candidate, so on return it belongs to the slot returned; on -1
  // it is false, since no sign state matched.
  signing = state == UpdateState::SignFlash;
  if (state == UpdateState::DownloadFlash || signing) return static_cast<int>(SlotName::Flash);
  for (const SlotName slot : {SlotName::ControlA, SlotName::ControlB, SlotName::Control, SlotName::Dsp,
                              SlotName::Dsp501}) {
    const FamilyImage* image = FamilyImageOf(slot);
    // Slots without a family image cannot be written and are skipped.
    if (image == nullptr) continue;
    signing = state == image->sign;
    if (state == image->write || signing) return static_cast<int>(slot);
  }
  return -1;
}

const char* EnvironmentOr(const char* variable) {
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as unset.
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::string HistoryFileFor(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* file = EnvironmentOr("P25UPDATE_HISTORY")) return file;
  return DefaultHistoryFile();
}

std::string HistoryKeyFileFor(const std::string& given) {
  if (!given.empty()) return given;
  const char* file = EnvironmentOr("P25UPDATE_HISTORY_KEY");
  return file != nullptr ? file : "";
}

bool AppendHistoryRecord(const std::string& file, const json& record, const HistoryKey& key, std::string& line,
                         std::string& reason) {
  LockedFile history;
  if (!history.Open(file, reason)) return false;
  std::string tail;
  uint64_t size = 0;
  // Gives the last kTailBytes (64 KiB) and the file's full size; tail.size() == size means the
  // whole file was read.
  if (!history.ReadTail(kTailBytes, tail, size, reason)) return false;
  HistoryEnd end = FindHistoryEnd(tail, tail.size() == size);
  // Records longer than the tail, or a tail of torn lines: the whole file then.
  if (!end.found && tail.size() < size) {
    // The file's size as the limit reads it all.
    if (!history.ReadTail(size, tail, size, reason)) return false;
    end = FindHistoryEnd(tail, true);
  }
  json sealed = record;
  // Marks a record that follows a torn fragment; a torn last line that is itself a sealed record
  // is chained to as usual.
  if (end.endsTorn && !end.tornIsRecord) sealed["after_torn_line"] = true;
  line = SealRecord(sealed, end.prev, key);
  // A torn last line is ended, so this record starts a line of its own.
  const bool ok = history.Append(end.endsTorn ? "\n" + line : line, reason);
  // SealRecord's newline is dropped, so the caller gets the record alone and ParseSealedLine below
  // sees one line.
  line.pop_back();
  if (!ok) return false;
  // Still under the lock: the head follows the record it names.
  SealedLine sealedLine;
  uint32_t headError = 0;
  // A line that does not parse back leaves the head as it was.
  if (ParseSealedLine(line, sealedLine) &&
      !OverwriteDurably(HistoryHeadPath(file), FormatHistoryHead(sealedLine.hash, key), &headError)) {
    // The record is written; only its guard against cutting records from the end is missing.
    reason = "its head " + HistoryHeadPath(file) + " could not be written (" + SystemErrorText(headError) + ")";
  }
  // True even when the head failed, with reason saying why; Conclude then counts the record as
  // written.
  return true;
}

ServiceHistory::ServiceHistory(HistoryOptions options) : options_(std::move(options)) {
  const std::string keyFile = options_.keyFile;
  // A key that cannot be read is dropped and its reason kept; Conclude then writes no record at
  // all rather than seal it without the key.
  if (!keyFile.empty() && !ReadHistoryKey(keyFile, key_, keyProblem_)) key_ = {};
}

void ServiceHistory::Attach(UpdateSession& session) {
  session_ = &session;
  session.AddObserver(this, this);
}

std::string ServiceHistory::LastRecord() const {
  // After a write, the sealed line; otherwise the unsealed record as far as it got, with invalid
  // UTF-8 replaced instead of throwing; null before any update gives empty.
  return written_ ? line_ : record_.is_null() ? std::string() : record_.dump(-1, ' ', false, json::error_handler_t::replace);
}

void ServiceHistory::Notice(const std::string& text) {
  if (noticed_) return;
  noticed_ = true;
  if (options_.notice) options_.notice(text);
}

ServiceHistory::Image* ServiceHistory::ImageOf(int slot) {
  // Each slot gets one entry, in the order first met; the pointer returned lasts only until a new
  // slot is added.
  for (Image& image : images_)
    if (image.slot == slot) return &image;
  images_.push_back({slot});
  return &images_.back();
}

void ServiceHistory::Begin(const UpdateEngine& engine) {
  // Every per-update field is reset, since one ServiceHistory sees successive updates.
  open_ = true;
  written_ = false;
  // Taken from the port's clock, the same one Conclude reads, so duration_ms is measured on one
  // clock.
  startMicros_ = session_->Link().Port().GetClock().ElapsedMicros();
  state_ = failedIn_ = UpdateState::Start;
  features_.reset();
  serialStart_.reset();
  serialEnd_.reset();
  images_.clear();
  record_ = json::object();
  record_["start"] = UtcNow();
  record_["program"] = options_.program;
  record_["version"] = P25_VERSION;
  record_["system"] = OperatingSystemText();
  record_["host"] = TextOrNull(HostName());
  record_["user"] = TextOrNull(UserName());
  const PortChoice& port = engine.Port();
  json adapter = nullptr;
  if (!port.device.empty()) {
    const std::string& device = port.device;
    record_["port"] = port.name;
    record_["device"] = ResolvedDevicePath(device);
    // An adapter is recorded when the lookup found one or at least a stable name; otherwise
    // adapter stays null.
    if (const SerialAdapter found = SerialAdapterOf(device); found.Found() || !found.stableName.empty())
      adapter = {{"vendor_id", TextOrNull(found.vendorId)},     {"product_id", TextOrNull(found.productId)},
                 {"manufacturer", TextOrNull(found.manufacturer)}, {"product", TextOrNull(found.product)},
                 {"serial", TextOrNull(found.serial)},          {"stable_name", TextOrNull(found.stableName)}};
  } else {
    record_["port"] = nullptr;
    record_["device"] = nullptr;
  }
  record_["adapter"] = adapter;
  const int rate = engine.View().selectedBaudIndex;
  // A selected row outside the rate table is null; Conclude records the row in use at the end as
  // rate.
  record_["rate_chosen"] = rate >= 0 && rate < kBaudRateCount ? json(kBaudRates[rate]) : json(nullptr);
}

void ServiceHistory::Conclude(const UpdateEngine& engine, const char* result) {
  // The first of failed, completed or stopped concludes; later calls do nothing until the next
  // Begin.
  if (!open_) return;
  open_ = false;
  record_["end"] = UtcNow();
  // Microseconds to milliseconds, truncated: 2999 µs is 2 ms.
  record_["duration_ms"] = (session_->Link().Port().GetClock().ElapsedMicros() - startMicros_) / 1000;
  record_["esn"] = TextOrNull(engine.RadioEsn());
  record_["hw_features"] = features_ ? json(Hex32(*features_)) : json(nullptr);
  record_["family"] = TextOrNull(engine.FamilyText());
  record_["serial_start"] = serialStart_ ? json(*serialStart_) : json(nullptr);
  record_["serial_end"] = serialEnd_ ? json(*serialEnd_) : json(nullptr);
  const int rate = engine.View().selectedBaudIndex;
  record_["rate"] = rate >= 0 && rate < kBaudRateCount ? json(kBaudRates[rate]) : json(nullptr);
  json images = json::array();
  const ImageCatalogue& catalogue = session_->Catalogue();
  for (const Image& image : images_) {
    const ImageSlot& slot = catalogue.Image(static_cast<SlotName>(image.slot));
    json sha = nullptr;
    // sha256 stays null when the slot has no module or hashing fails.
    if (const LoadModule* module = slot.Module()) {
      Digest256 digest{};
      if (Sha256(std::string_view(module->Data(), module->Size()), digest)) sha = HexOf(digest);
    }
    images.push_back({{"slot", slot.UpperName()},
                      {"version", slot.Version()},
                      {"sha256", sha},
                      {"file", TextOrNull(slot.FileBacked() ? slot.Path() : std::string())},
                      {"complete", image.complete},
                      {"signature", image.signature}});
  }
  record_["images"] = std::move(images);
  record_["result"] = result;
  const bool failed = std::string(result) == "failed";
  record_["failed_step"] = failed ? json(UpdateStateName(failedIn_)) : json(nullptr);
  record_["error"] = failed ? TextOrNull(engine.View().ErrorText) : json(nullptr);
  record_["radio_state"] = engine.DescribeRadio();
  record_["advice"] = failed ? json(engine.FailureAdvice()) : json(nullptr);
  // A recovery file is named only once the radio's ESN is known.
  const bool hasRecovery = !engine.RadioEsn().empty();
  record_["recovery_file"] = hasRecovery ? json(engine.RecoveryPath()) : json(nullptr);
  record_["recovery_kept"] = hasRecovery && FileMayExist(engine.RecoveryPath());
  SupportLog* log = session_->Log();
  if (log != nullptr) log->Close();  // its name is final once it is closed
  record_["support_log"] = log != nullptr && !log->Failed() ? TextOrNull(log->Path()) : json(nullptr);

  std::string problem;
  // The first cause wins: no file, then an unreadable key, then the append itself.
  if (options_.file.empty()) problem = "no file is named for it (neither XDG_DATA_HOME nor HOME is set)";
  else if (!keyProblem_.empty()) problem = keyProblem_;
  else if (AppendHistoryRecord(options_.file, record_, key_, line_, problem)) written_ = true;
  // Written with a problem means only the head could not be written.
  if (written_ && !problem.empty()) {
    if (log != nullptr) log->Postscript("History    the record was written, but " + problem);
    Notice("The service history " + options_.file + " has this update's record, but " + problem + ".");
  }
  if (written_) return;
  // No file named leaves where empty, so the messages read naturally without a path.
  const std::string where = options_.file.empty() ? std::string() : " " + options_.file;
  if (log != nullptr) log->Postscript("History    this update's record was not written to the service history" +
                                      where + ": " + problem);
  Notice("The service history" + where + " could not be written (" + problem + "); the update goes on without it.");
}

void ServiceHistory::StateEntered(const UpdateEngine& engine, UpdateState state, bool chained) {
  // Only a Start entered without chaining begins a record; a chained Start belongs to the update
  // already open.
  if (state == UpdateState::Start && !chained) Begin(engine);
  if (!open_) return;
  // failedIn_ keeps the state the update was in when it failed, not Failed itself.
  if (state == UpdateState::Failed) failedIn_ = state_;
  // An image is whole once the path moves on from writing it.
  bool signing = false;
  const int wasWriting = SlotWritten(state_, signing);
  // Leaving a write state for its sign state, or for any later state, marks that image complete;
  // moving to Failed, staying in the same state or leaving a sign state does not.
  if (wasWriting >= 0 && !signing && state != state_ && state != UpdateState::Failed) ImageOf(wasWriting)->complete = true;
  // Entering a write or sign state gives the image an entry, so one that never completes is still
  // listed.
  if (const int slot = SlotWritten(state, signing); slot >= 0) ImageOf(slot);
  state_ = state;
}

void ServiceHistory::CommandDone(const CommandReport& report) {
  if (!open_ || !report.ok) {
    bool signing = false;
    // A failed signature sent while in a sign state is recorded as refused; other failed commands
    // leave the record unchanged.
    if (open_ && dynamic_cast<const SendSignatureMessage*>(&report.message) != nullptr)
      if (const int slot = SlotWritten(state_, signing); slot >= 0 && signing) ImageOf(slot)->signature = "refused";
    return;
  }
  if (const auto* serial = dynamic_cast<const ReadSerialNumberMessage*>(&report.message)) {
    // The first serial number read is the start; one read while in RestoreSerial is the end.
    if (!serialStart_) serialStart_ = serial->SerialNumber();
    if (state_ == UpdateState::RestoreSerial) serialEnd_ = serial->SerialNumber();
  } else if (const auto* features = dynamic_cast<const ReadHwFeaturesMessage*>(&report.message)) {
    features_ = features->Features();
  } else if (dynamic_cast<const SendSignatureMessage*>(&report.message) != nullptr) {
    bool signing = false;
    if (const int slot = SlotWritten(state_, signing); slot >= 0 && signing) ImageOf(slot)->signature = "accepted";
  }
}

// Each ending passes its result word; only "failed" adds failed_step, error and advice.
void ServiceHistory::UpdateFailed(const UpdateEngine& engine, const LinkStatus&) { Conclude(engine, "failed"); }

void ServiceHistory::UpdateCompleted(const UpdateEngine& engine) { Conclude(engine, "completed"); }

void ServiceHistory::UpdateStopped(const UpdateEngine& engine) { Conclude(engine, "stopped"); }

}  // namespace p25
