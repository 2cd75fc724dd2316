/*
 * Runs the terminal's service-history commands: listing the records as an aligned table or as CSV,
 * and checking the history's hash chain. ReadHistory loads the file and says why it could not be
 * read. Each record field becomes text through Text, with adapter fields taken from the nested
 * "adapter" object and the image list joined by ImagesText. Listing reports the reader's notes on
 * standard error and applies the --esn filter to both formats. Verifying reads the key first when
 * one is named, then checks the records and then the separate head file.
 */
#include "HistoryCommands.h"

#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"

namespace p25 {

namespace {

using nlohmann::json;

// A field as text: strings as they are, null as nothing, the rest as JSON writes them.
std::string Text(const json& record, const char* name) {
  const auto it = record.find(name);
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // Numbers and booleans come out as JSON writes them, so 4521 stays 4521 and false becomes
  // "false"; invalid UTF-8 inside is replaced rather than thrown on.
  return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Empty when the record has no "adapter" object, or when that object lacks the field.
std::string AdapterText(const json& record, const char* name) {
  const auto it = record.find("adapter");
  return it != record.end() && it->is_object() ? Text(*it, name) : std::string();
}

// "FLASH 2.0.0 accepted; CONTROLA 8.3.0 refused": each image written, its version and signature.
std::string ImagesText(const json& record, bool hashes) {
  std::string text;
  const auto it = record.find("images");
  // A missing or non-array "images" gives an empty string; entries that are not objects are
  // skipped below.
  if (it == record.end() || !it->is_array()) return text;
  for (const json& image : *it) {
    if (!image.is_object()) continue;
    if (!text.empty()) text += "; ";
    text += Text(image, "slot") + " " + Text(image, "version");
    if (hashes) text += " sha256 " + Text(image, "sha256");
    text += " " + Text(image, "signature");
    // Only an explicit JSON false marks an image; a missing "complete" adds nothing.
    if (Text(image, "complete") == "false") text += " (not complete)";
  }
  return text;
}

// Empty text becomes "-" by default, so the table's columns never collapse.
std::string Or(std::string text, const char* instead = "-") { return text.empty() ? instead : text; }

bool ReadHistory(const std::string& file, std::string& contents, std::FILE* err) {
  if (file.empty()) {
    std::fprintf(err, "p25update-cli: no service history is named: neither XDG_DATA_HOME nor HOME is set\n");
    return false;
  }
  // FileMayExist picks the message: a plain read failure, or the hint that no update has written
  // the file yet.
  if (ReadWholeFile(file, contents)) return true;
  std::fprintf(err, "p25update-cli: the service history %s cannot be read%s\n", file.c_str(),
               FileMayExist(file) ? "" : ": there is no such file (no update has written it yet)");
  return false;
}

// The order here fixes both the header and every row. Each name is a record key, except "line",
// "images" and the "adapter_" names, which are filled in specially below.
constexpr const char* kCsvColumns[] = {
    "line", "start", "end", "duration_ms", "program", "version", "host", "user", "port", "device",
    "adapter_vendor_id", "adapter_product_id", "adapter_serial", "adapter_stable_name", "esn", "hw_features",
    "family", "serial_start", "serial_end", "rate", "images", "result", "failed_step", "error", "radio_state",
    "recovery_file", "recovery_kept", "support_log", "hash"};

}  // namespace

// A negative number such as "-12" is left as it is. A lone "-", "-5a" or "=SUM(A1)" gets a leading
// apostrophe, for example "'=SUM(A1)".
std::string CsvField(const std::string& raw) {
  // A spreadsheet runs a cell that starts like a formula; text from a device or a file must not be one.
  const bool number = raw.size() > 1 && raw[0] == '-' && raw.find_first_not_of("0123456789", 1) == std::string::npos;
  const std::string text = !raw.empty() && std::string_view("=+-@\t\r").find(raw[0]) != std::string_view::npos && !number
                               ? "'" + raw
                               : raw;
  // Quoting comes after the apostrophe, so the text 'a,"b"' is written as "a,""b""" between outer
  // quotes.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

HistoryOptions HistoryOptionsFor(const CliOptions& options) {
  HistoryOptions history;
  history.program = "p25update-cli";
  history.file = HistoryFileFor(options.historyFile);
  history.keyFile = HistoryKeyFileFor(options.historyKey);
  return history;
}

int ShowHistory(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::string file = HistoryFileFor(options.historyFile);
  std::string contents;
  if (!ReadHistory(file, contents, err)) return 1;
  std::vector<std::string> notes;
  const auto records = ReadHistoryRecords(contents, notes);
  for (const std::string& note : notes) std::fprintf(err, "p25update-cli: %s: %s\n", file.c_str(), note.c_str());
  if (options.csv) {
    std::string header;
    // Appended piece by piece: GCC 12 at -O3 warns falsely about a literal plus a temporary string.
    for (const char* column : kCsvColumns) {
      if (!header.empty()) header += ',';
      header += column;
    }
    // CSV lines end in CR LF, the table's in LF.
    std::fprintf(out, "%s\r\n", header.c_str());
  } else {
    std::fprintf(out, "%-19s %-13s %-20s %-8s %-10s %-9s %-6s %-7s %s\n", "Start (UTC)", "Program", "Port", "ESN",
                 "Serial", "Family", "Rate", "Time", "Result");
  }
  // The --esn filter compares the ESN's text exactly and applies to both formats.
  for (const auto& [line, record] : records) {
    if (!options.esn.empty() && Text(record, "esn") != options.esn) continue;
    if (options.csv) {
      std::string row;
      for (const char* column : kCsvColumns) {
        std::string value;
        // "line" is the record's line in the file; column + 8 skips the eight letters of
        // "adapter_", so "adapter_serial" reads "serial" from the adapter object.
        if (std::string_view(column) == "line") value = std::to_string(line);
        else if (std::string_view(column) == "images") value = ImagesText(record, true);
        else if (std::string_view(column).starts_with("adapter_")) value = AdapterText(record, column + 8);
        else value = Text(record, column);
        // Every field but the first is preceded by a comma, and the first column is always "line".
        if (!(row.empty() && std::string_view(column) == "line")) row += ',';
        row += CsvField(value);
      }
      std::fprintf(out, "%s\r\n", row.c_str());
      continue;
    }
    // 2024-05-01T10:23:45.123Z shown as 2024-05-01 10:23:45
    std::string start = Text(record, "start").substr(0, 19);
    if (start.size() > 10 && start[10] == 'T') start[10] = ' ';
    const std::string before = Text(record, "serial_start");
    const std::string after = Text(record, "serial_end");
    // "1234" when the serial did not change or no end was recorded; "1234>5678" when it changed;
    // "->5678" when only the end is known.
    const std::string serial = after.empty() || after == before ? before : Or(before) + ">" + after;
    std::string result = Text(record, "result");
    if (const std::string error = Text(record, "error"); !error.empty())
      result += " in " + Text(record, "failed_step") + ": " + error;
    const std::string seconds = Text(record, "duration_ms");
    // atoll gives 0 for text that is not a number.
    const long long ms = seconds.empty() ? 0 : std::atoll(seconds.c_str());
    char time[24];
    // Minutes and seconds, without wrapping at the hour: 125000 ms shows as 2:05, and 3725000 ms
    // as 62:05.
    std::snprintf(time, sizeof time, "%lld:%02lld", ms / 60000, ms / 1000 % 60);
    std::fprintf(out, "%-19s %-13s %-20s %-8s %-10s %-9s %-6s %-7s %s\n", Or(start).c_str(),
                 Or(Text(record, "program")).c_str(), Or(Text(record, "port")).c_str(), Or(Text(record, "esn")).c_str(),
                 Or(serial).c_str(), Or(Text(record, "family")).c_str(), Or(Text(record, "rate")).c_str(), time,
                 result.c_str());
  }
  return 0;
}

int VerifyHistoryFile(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::string file = HistoryFileFor(options.historyFile);
  HistoryKey key;
  // With no key file named, the key stays default and the chain is checked unkeyed. A key file
  // that cannot be read stops with 2 before the history is read.
  if (const std::string keyFile = HistoryKeyFileFor(options.historyKey); !keyFile.empty()) {
    std::string reason;
    if (!ReadHistoryKey(keyFile, key, reason)) {
      std::fprintf(err, "p25update-cli: %s\n", reason.c_str());
      return 2;
    }
  }
  std::string contents;
  if (!ReadHistory(file, contents, err)) return 1;
  HistoryCheck check = VerifyHistory(contents, key);
  std::string head;
  // A missing head file is passed on as headFound false rather than failing here;
  // VerifyHistoryHead decides what that means.
  const bool headFound = ReadWholeFile(HistoryHeadPath(file), head);
  VerifyHistoryHead(contents, headFound, head, key, check);
  for (const std::string& note : check.notes) std::fprintf(err, "p25update-cli: %s: %s\n", file.c_str(), note.c_str());
  if (!check.ok) {
    std::fprintf(out, "%s: %s. The history was changed after it was written.\n", file.c_str(), check.problem.c_str());
    return 1;
  }
  std::fprintf(out, "%s: %zu %s checked, the chain is intact%s.\n", file.c_str(), check.records,
               check.records == 1 ? "record" : "records",
               key.Keyed() ? " and sealed with the key" : "");
  if (!check.lastHash.empty()) std::fprintf(out, "Last record's hash: %s\n", check.lastHash.c_str());
  return 0;
}

}  // namespace p25
