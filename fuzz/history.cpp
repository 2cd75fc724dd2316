// Arbitrary history files: reading and verifying never crash, a chain that verifies has as many
// records as the reader finds, and a record appended after whatever is there verifies in turn when
// the file did.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/HistoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  const p25::HistoryKey key{"fuzz"};
  std::vector<std::string> notes;
  const auto records = p25::ReadHistoryRecords(contents, notes);
  for (const p25::HistoryKey& k : {p25::HistoryKey{}, key}) {
    const p25::HistoryCheck check = p25::VerifyHistory(contents, k);
    if (check.ok && check.records != records.size()) std::abort();
    if (!check.ok && check.badLine == 0) std::abort();
    // The same bytes as a head beside the history, and a head in the right form naming its start.
    for (const std::string& head : {contents.substr(0, 200), p25::FormatHistoryHead(contents.substr(0, 64), k)}) {
      p25::HistoryCheck headed = check;
      p25::VerifyHistoryHead(contents, true, head, k, headed);
      if (!headed.ok && headed.badLine == 0) std::abort();
    }
    // What a writer appends after these bytes, as it would: a line of its own, chained to the last record.
    const p25::HistoryEnd end = p25::FindHistoryEnd(contents, true);
    nlohmann::json record = {{"esn", contents.substr(0, 16)}};
    if (end.endsTorn && !end.tornIsRecord) record["after_torn_line"] = true;
    const std::string appended = contents + (end.endsTorn ? "\n" : "") + p25::SealRecord(record, end.prev, k);
    if (check.ok && !p25::VerifyHistory(appended, k).ok) std::abort();
  }
  return 0;
}
