#pragma once
// The service history: one record per update attempt, from every front end, appended to a file a user
// or a whole shop keeps (see HistoryFile.h for how records are sealed and chained).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HistoryFile.h"
#include "engine/EngineObserver.h"
#include "protocol/CommandObserver.h"

namespace p25 {

class Clock;
class UpdateSession;

struct HistoryOptions {
  // The history's file; empty: records are built (for --json) but kept nowhere.
  std::string file;
  // A file holding the shop's key: records are then sealed with HMAC-SHA-256.
  std::string keyFile;
  // The program named in each record.
  std::string program = "p25update";
  // Told once, on the engine's thread, when the history cannot be written; the update goes on.
  std::function<void(const std::string&)> notice;
};

// The history's file: the one given, else P25UPDATE_HISTORY, else the user's default.
std::string HistoryFileFor(const std::string& given);
// The key's file: the one given, else P25UPDATE_HISTORY_KEY; empty for none.
std::string HistoryKeyFileFor(const std::string& given);

// Appends one record to the file under its lock, chained to the last record there, and has it on the
// disk before returning, then the history's head; line receives what was appended. False with the
// reason; true with a reason when only the head could not be written.
bool AppendHistoryRecord(const std::string& file, const nlohmann::json& record, const HistoryKey& key,
                         std::string& line, std::string& reason);

// Watches a session's updates and writes each one's record when it ends: who and where, the port and
// its adapter, the radio, its serial number before and after, each image written with its hash, the
// rate, the result and what the radio was left in.
class ServiceHistory final : public EngineObserver, public CommandObserver {
public:
  explicit ServiceHistory(HistoryOptions options);
  ServiceHistory(const ServiceHistory&) = delete;
  ServiceHistory& operator=(const ServiceHistory&) = delete;

  // Starts watching; the session must outlive this, or be destroyed first.
  void Attach(UpdateSession& session);
  // The last update's record as one line of JSON, sealed when it was written; empty before any.
  std::string LastRecord() const;
  // The last update's record reached the history.
  bool LastWritten() const { return written_; }

  // EngineObserver.
  void StateEntered(const UpdateEngine& engine, UpdateState state, bool chained) override;
  void UpdateFailed(const UpdateEngine& engine, const LinkStatus& link) override;
  void UpdateCompleted(const UpdateEngine& engine) override;
  void UpdateStopped(const UpdateEngine& engine) override;
  // CommandObserver.
  void CommandDone(const CommandReport& report) override;
  void LinkStepDone(const LinkStepReport&) override {}

private:
  struct Image {
    int slot;
    bool complete = false;
    std::string signature = "none";  // none, accepted, refused
  };

  void Begin(const UpdateEngine& engine);
  void Conclude(const UpdateEngine& engine, const char* result);
  void Notice(const std::string& text);
  Image* ImageOf(int slot);

  HistoryOptions options_;
  HistoryKey key_;
  std::string keyProblem_;
  UpdateSession* session_ = nullptr;
  bool noticed_ = false;
  bool open_ = false;
  bool written_ = false;
  nlohmann::json record_;
  std::string line_;

  // The update being recorded.
  uint64_t startMicros_ = 0;
  UpdateState state_ = UpdateState::Start;
  UpdateState failedIn_ = UpdateState::Start;
  std::optional<uint32_t> features_;
  std::optional<uint32_t> serialStart_, serialEnd_;
  std::vector<Image> images_;
};

}  // namespace p25
