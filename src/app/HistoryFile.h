#pragma once
// The service history's file: one JSON record per line, each sealed by a hash over its own bytes and
// the previous record's hash, so that an edited, removed, added or reordered record breaks the chain.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace p25 {

// Without a secret the seal is SHA-256, which anyone can recompute; with a shop's secret it is
// HMAC-SHA-256, which only holders of the secret can.
struct HistoryKey {
  std::string secret;
  bool Keyed() const { return !secret.empty(); }
};

// The key file's bytes, less a trailing line end; false with the reason when it cannot be read or is
// empty.
bool ReadHistoryKey(const std::string& path, HistoryKey& key, std::string& reason);

// The line that appends record (an object without "mac", "prev" and "hash") after the record whose
// hash is prev ("" for the first), newline included. The hash covers every byte before ',"hash":'.
std::string SealRecord(const nlohmann::json& record, const std::string& prev, const HistoryKey& key);

// One whole line that is a sealed record.
struct SealedLine {
  std::string_view sealed;  // the bytes the hash covers
  std::string hash, prev, mac;
  bool afterTornLine = false;
};
// False for anything but a sealed record: not JSON, not an object, no seal at its end.
bool ParseSealedLine(std::string_view line, SealedLine& out, nlohmann::json* record = nullptr);
// The hash a sealed line must carry under the key its "mac" names; empty when the key is not given.
std::string ExpectedHash(const SealedLine& line, const HistoryKey& key);

// The lines of a history: whole lines end in '\n'; a last line without one was torn by a power cut or
// is being written.
struct HistoryLine {
  size_t number;  // from 1
  std::string_view text;
  bool whole;
};
std::vector<HistoryLine> SplitHistory(std::string_view contents);

// The hash a new record follows and whether the file ends in a torn line, from the file's last bytes
// (tail), which are the whole file when complete.
struct HistoryEnd {
  bool found = false;  // a sealed record was seen; prev is its hash
  std::string prev;
  bool endsTorn = false;  // the last line has no newline: the next record starts a new line
  bool tornIsRecord = false;  // that last line is nevertheless a whole sealed record
};
HistoryEnd FindHistoryEnd(std::string_view tail, bool complete);

// What --verify-history found.
struct HistoryCheck {
  bool ok = true;
  size_t records = 0;
  size_t badLine = 0;        // the first line that breaks the chain
  std::string problem;       // why, in a sentence
  std::vector<std::string> notes;  // torn lines skipped, records the key does not cover
  std::string lastHash;
};
HistoryCheck VerifyHistory(std::string_view contents, const HistoryKey& key);

// The history's head, kept beside it (FILE.head) and rewritten after every append: the last record's
// hash, sealed as the records are. The chain alone cannot show records cut from the end of the file;
// a head that names a record no longer at its end does.
std::string HistoryHeadPath(const std::string& historyFile);
std::string FormatHistoryHead(const std::string& lastHash, const HistoryKey& key);
// Checks the head against a history that verified (check.ok): fails check naming what is missing.
// No head at all (headFound false) passes with a note, for histories written before heads were kept.
void VerifyHistoryHead(std::string_view contents, bool headFound, std::string_view head, const HistoryKey& key,
                       HistoryCheck& check);

// The records of a history with their line numbers; torn and unreadable lines are skipped, each told
// in notes.
std::vector<std::pair<size_t, nlohmann::json>> ReadHistoryRecords(std::string_view contents,
                                                                  std::vector<std::string>& notes);

}  // namespace p25
