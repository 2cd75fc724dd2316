/*
 * Keeps a history of JSON records as a hash chain, one record per line. Each line names the hash
 * of the record before it in "prev" and ends with its own hash over everything before that hash,
 * either plain SHA-256 or HMAC-SHA-256 under a shop's key. SealRecord writes such lines, and
 * SplitHistory and ParseSealedLine take them apart. FindHistoryEnd finds the hash a new record
 * must chain to, and VerifyHistory walks the whole chain, excusing appends that were cut short. A
 * separate head file carries the last hash under its own seal, so VerifyHistoryHead can tell when
 * records were cut from the end.
 */
#include "app/HistoryFile.h"

#include <nlohmann/json.hpp>

#include "platform/Digest.h"
#include "platform/FileSystem.h"

namespace p25 {

namespace {

using nlohmann::json;

// The seal is the last bytes of every line: this 9-byte prefix, 64 hex digits and a closing quote
// and brace, 75 bytes in all.
constexpr std::string_view kSealStart = ",\"hash\":\"";
constexpr size_t kHexLength = 64;
// ,"hash":"<64 hex digits>"}
constexpr size_t kSealLength = kSealStart.size() + kHexLength + 2;
constexpr char kPlain[] = "sha256";
constexpr char kKeyed[] = "hmac-sha256";

bool IsHex(std::string_view text) {
  // Only lowercase digits pass, so a hash written in uppercase makes its line fail to parse.
  if (text.size() != kHexLength) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string Hash(std::string_view sealed, const HistoryKey& key, bool keyed) {
  Digest256 digest{};
  // A failed digest gives an empty hash, which never equals a parsed 64-digit one, so such a
  // record fails verification.
  const bool ok = keyed ? HmacSha256(key.secret, sealed, digest) : Sha256(sealed, digest);
  return ok ? HexOf(digest) : std::string();
}

std::string Line(size_t number) { return "line " + std::to_string(number); }

}  // namespace

bool ReadHistoryKey(const std::string& path, HistoryKey& key, std::string& reason) {
  std::string secret;
  if (!ReadWholeFile(path, secret)) {
    reason = "the key file " + path + " cannot be read";
    return false;
  }
  // An editor's line end is not part of the key, or keys typed on two systems would differ.
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  if (secret.empty()) {
    reason = "the key file " + path + " is empty";
    return false;
  }
  key.secret = std::move(secret);
  return true;
}

std::string SealRecord(const json& record, const std::string& prev, const HistoryKey& key) {
  json sealed = record;
  // mac and prev go into the object before it is dumped, so the hash covers both of them.
  sealed["mac"] = key.Keyed() ? kKeyed : kPlain;
  sealed["prev"] = prev;
  // Texts from devices and file names may hold bytes that are not UTF-8; they are stored replaced, so
  // the line reads back exactly as it was hashed.
  std::string line = sealed.dump(-1, ' ', false, json::error_handler_t::replace);
  // A compact dump ends in '}'. The hash covers the text without it, which is exactly what
  // ParseSealedLine later returns as sealed, and the seal is then added as the object's last
  // member.
  line.pop_back();  // the closing brace: the seal goes inside the object
  const std::string hash = Hash(line, key, key.Keyed());
  line += kSealStart;
  line += hash;
  line += "\"}\n";
  return line;
}

bool ParseSealedLine(std::string_view line, SealedLine& out, json* record) {
  // At least two bytes must come before the 75-byte seal, so the shortest accepted line is 77
  // bytes.
  if (line.size() < kSealLength + 2 || line.substr(line.size() - 2) != "\"}") return false;
  const size_t sealAt = line.size() - kSealLength;
  if (line.substr(sealAt, kSealStart.size()) != kSealStart) return false;
  const std::string_view hash = line.substr(sealAt + kSealStart.size(), kHexLength);
  if (!IsHex(hash)) return false;
  // With exceptions off, a parse error gives a discarded value, which is not an object and is
  // rejected.
  json parsed = json::parse(line.begin(), line.end(), nullptr, false);
  if (!parsed.is_object()) return false;
  const auto text = [&parsed](const char* name) -> const std::string* {
    const auto it = parsed.find(name);
    return it != parsed.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* prev = text("prev");
  const std::string* mac = text("mac");
  // An empty prev is allowed, as in the first record of a chain; otherwise prev must be a 64-digit
  // hash.
  if (prev == nullptr || mac == nullptr || (*mac != kPlain && *mac != kKeyed) || (!prev->empty() && !IsHex(*prev)))
    return false;
  out.sealed = line.substr(0, sealAt);
  out.hash = hash;
  out.prev = *prev;
  out.mac = *mac;
  const auto torn = parsed.find("after_torn_line");
  // A missing or non-boolean after_torn_line counts as false.
  out.afterTornLine = torn != parsed.end() && torn->is_boolean() && torn->get<bool>();
  if (record != nullptr) *record = std::move(parsed);
  return true;
}

std::string ExpectedHash(const SealedLine& line, const HistoryKey& key) {
  const bool keyed = line.mac == kKeyed;
  // A keyed line cannot be recomputed without the key; the empty result never matches, so the
  // caller reports it.
  if (keyed && !key.Keyed()) return {};
  return Hash(line.sealed, key, keyed);
}

std::vector<HistoryLine> SplitHistory(std::string_view contents) {
  std::vector<HistoryLine> lines;
  size_t at = 0;
  while (at < contents.size()) {
    const size_t end = contents.find('\n', at);
    const bool whole = end != std::string_view::npos;
    const size_t stop = whole ? end : contents.size();
    // Lines are numbered from 1, and only a last piece with no newline is not whole. For example,
    // "a\nb" gives {1,"a",true} and {2,"b",false}, while "a\n" gives a single line.
    lines.push_back({lines.size() + 1, contents.substr(at, stop - at), whole});
    at = stop + 1;
  }
  return lines;
}

HistoryEnd FindHistoryEnd(std::string_view tail, bool complete) {
  HistoryEnd end;
  std::vector<HistoryLine> lines = SplitHistory(tail);
  // A tail cut from a longer file starts inside a line.
  const size_t first = complete ? 0 : 1;
  if (!lines.empty() && !lines.back().whole) end.endsTorn = true;
  // Searches from the end for the last line that parses; its hash is the prev of the next record.
  // tornIsRecord can only be set by a last line that parsed but lacks its newline.
  for (size_t i = lines.size(); i > first; --i) {
    SealedLine sealed;
    if (!ParseSealedLine(lines[i - 1].text, sealed)) continue;
    if (!lines[i - 1].whole) end.tornIsRecord = true;
    end.found = true;
    end.prev = sealed.hash;
    break;
  }
  return end;
}

HistoryCheck VerifyHistory(std::string_view contents, const HistoryKey& key) {
  HistoryCheck check;
  const auto fail = [&check](size_t line, std::string problem) {
    check.ok = false;
    check.badLine = line;
    check.problem = Line(line) + ": " + std::move(problem);
    return check;
  };
  std::string prev;
  size_t prevLine = 0;
  size_t unexplained = 0;  // a whole line that is no record, waiting for the next to say it was torn
  std::vector<size_t> torn;
  size_t plainUnderKey = 0;
  bool keyedSeen = false;
  for (const HistoryLine& line : SplitHistory(contents)) {
    SealedLine sealed;
    if (!ParseSealedLine(line.text, sealed)) {
      // A last line without its newline is an append cut short; one with it is only excused by the
      // record after it, which the writer marks when it found the file ending torn.
      if (!line.whole && unexplained == 0) {
        check.notes.push_back(Line(line.number) + " is torn (an append cut short) and was skipped");
        continue;
      }
      if (unexplained == 0) unexplained = line.number;
      torn.push_back(line.number);
      continue;
    }
    if (unexplained != 0) {
      // The first waiting line is blamed unless the record right after it is marked as written
      // after a torn end.
      if (!sealed.afterTornLine) return fail(unexplained, "is not a record of the history");
      for (const size_t number : torn)
        check.notes.push_back(Line(number) + " is torn (an append cut short) and was skipped");
      unexplained = 0;
      torn.clear();
    }
    if (sealed.mac == kKeyed) {
      if (!key.Keyed()) return fail(line.number, "is sealed with a shop's key; give the key to verify it");
      keyedSeen = true;
    } else if (key.Keyed()) {
      // Records from before the shop took a key are chained but anyone could have written them.
      if (keyedSeen) return fail(line.number, "is not sealed with the key, though records before it are");
      ++plainUnderKey;
    }
    if (ExpectedHash(sealed, key) != sealed.hash)
      return fail(line.number, key.Keyed() && sealed.mac == kKeyed
                                   ? "was altered, or sealed with another key: its hash does not match its content"
                                   : "was altered: its hash does not match its content");
    // prev starts empty, so the first record must have an empty prev; a non-empty one means
    // earlier records were taken away.
    if (sealed.prev != prev)
      return fail(line.number, prevLine == 0 ? "claims to follow a record that is not in the file (records before it "
                                               "were removed)"
                                             : "does not follow " + Line(prevLine) +
                                                   ": a record between them was removed, added or moved");
    prev = sealed.hash;
    prevLine = line.number;
    ++check.records;
    // The record still counts, but its writer's next append was joined onto it without a newline.
    if (!line.whole) check.notes.push_back(Line(line.number) + " lacks its newline; the next record starts a new line");
  }
  // Whole lines at the end that no marked record followed are not excused.
  if (unexplained != 0) return fail(unexplained, "is not a record of the history");
  if (plainUnderKey > 0)
    check.notes.push_back(std::to_string(plainUnderKey) +
                          " record(s) before the first keyed one are sealed without the key");
  // Empty when the file holds no records.
  check.lastHash = prev;
  return check;
}

std::vector<std::pair<size_t, json>> ReadHistoryRecords(std::string_view contents, std::vector<std::string>& notes) {
  std::vector<std::pair<size_t, json>> records;
  for (const HistoryLine& line : SplitHistory(contents)) {
    SealedLine sealed;
    json record;
    // Records are only parsed here; neither hashes nor the chain are checked.
    if (ParseSealedLine(line.text, sealed, &record)) {
      records.emplace_back(line.number, std::move(record));
    } else {
      notes.push_back(Line(line.number) + (line.whole ? " is not a record and was skipped"
                                                      : " is torn (an append cut short) and was skipped"));
    }
  }
  return records;
}

std::string HistoryHeadPath(const std::string& historyFile) { return historyFile + ".head"; }

namespace {
constexpr std::string_view kHeadTag = "P25HISTORYHEAD ";
std::string HeadSeal(std::string_view lastHash, const HistoryKey& key, bool keyed) {
  // The tag is hashed in front of the last hash, so the head's seal is not the same as any
  // record's own hash.
  return Hash(std::string(kHeadTag) + std::string(lastHash), key, keyed);
}
}  // namespace

std::string FormatHistoryHead(const std::string& lastHash, const HistoryKey& key) {
  // For example: "P25HISTORYHEAD sha256 <64 hex> <64 hex>\n".
  return std::string(kHeadTag) + (key.Keyed() ? kKeyed : kPlain) + " " + lastHash + " " +
         HeadSeal(lastHash, key, key.Keyed()) + "\n";
}

void VerifyHistoryHead(std::string_view contents, bool headFound, std::string_view head, const HistoryKey& key,
                       HistoryCheck& check) {
  // The head is only checked against a chain that has already passed.
  if (!check.ok) return;
  if (!headFound) {
    if (check.records > 0)
      check.notes.push_back("no head file beside it, so records cut from its end could not be looked for");
    return;
  }
  // A head that cannot be trusted is reported at the history's end, where what it guards is.
  const auto fail = [&check, contents](std::string problem) {
    check.ok = false;
    // The problem is put one past the history's last line number.
    check.badLine = SplitHistory(contents).size() + 1;
    check.problem = Line(check.badLine) + " (the end): " + std::move(problem);
  };
  // "P25HISTORYHEAD <mac> <last hash> <seal>\n"
  std::string_view rest = head;
  if (rest.substr(0, kHeadTag.size()) != kHeadTag || rest.empty() || rest.back() != '\n')
    return fail("its head file is not one: it was altered or cut short");
  rest.remove_prefix(kHeadTag.size());
  rest.remove_suffix(1);
  const size_t first = rest.find(' ');
  const size_t second = first == std::string_view::npos ? first : rest.find(' ', first + 1);
  if (second == std::string_view::npos) return fail("its head file is not one: it was altered or cut short");
  const std::string_view mac = rest.substr(0, first);
  const std::string_view last = rest.substr(first + 1, second - first - 1);
  const std::string_view seal = rest.substr(second + 1);
  const bool keyed = mac == kKeyed;
  if ((!keyed && mac != kPlain) || !IsHex(last) || !IsHex(seal))
    return fail("its head file is not one: it was altered or cut short");
  if (keyed && !key.Keyed()) return fail("its head file is sealed with a shop's key; give the key to verify it");
  if (HeadSeal(last, key, keyed) != seal) return fail("its head file was altered: its seal does not match");
  // The head names the last record: nothing was cut.
  if (last == check.lastHash) return;
  // The records' hashes from the end: the head may lag one record behind when a writer stopped
  // between its record and the head.
  std::vector<std::pair<size_t, std::string>> hashes;
  for (const HistoryLine& line : SplitHistory(contents))
    if (SealedLine sealed; ParseSealedLine(line.text, sealed)) hashes.emplace_back(line.number, sealed.hash);
  for (size_t i = hashes.size(); i-- > 0;) {
    if (hashes[i].second != last) continue;
    // i + 2 == size means the head names the record before the last, which happens when a writer
    // wrote its record and stopped before updating the head.
    if (i + 2 == hashes.size()) {
      check.notes.push_back("its head names the record before the last: a writer stopped before updating it");
      return;
    }
    check.ok = false;
    check.badLine = hashes[i].first;
    // For example, with 5 records and a head naming the third (i = 2), 5 - 1 - 2 = 2 records
    // follow it.
    check.problem = Line(hashes[i].first) + ": its head names this record as the last, but " +
                    std::to_string(hashes.size() - 1 - i) + " records follow it, written without the head";
    return;
  }
  check.ok = false;
  check.badLine = hashes.empty() ? 1 : hashes.back().first + 1;
  check.problem = Line(check.badLine) + ": records were cut from the end of the history: its head names a record "
                  "that is no longer in the file";
}

}  // namespace p25
