// The cost of one service-history append as an update pays it at its end: take the file's lock, read
// its tail for the last hash, seal a record of a whole update (four images, about 2 KB), write it and
// flush it to the disk. Plain and keyed seals, on a history that already holds a few thousand records.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/HistoryFile.h"
#include "app/ServiceHistory.h"

namespace {

using namespace p25;
using nlohmann::json;

json WholeUpdateRecord() {
  json images = json::array();
  for (const char* slot : {"FLASH", "CONTROLA", "CONTROLB", "DSP"})
    images.push_back({{"slot", slot}, {"version", "8.3.0"}, {"sha256", std::string(64, 'a')},
                      {"file", "/usr/share/p25update/firmware/" + std::string(slot) + ".dat"},
                      {"complete", true}, {"signature", "accepted"}});
  return {{"start", "2026-12-13T01:28:32.187Z"}, {"end", "2026-12-13T01:31:37.288Z"}, {"duration_ms", 185101},
          {"program", "p25update-cli"}, {"version", "4.0"}, {"system", "Linux 6.1.0-18-amd64 #1 SMP x86_64"},
          {"host", "bench-3"}, {"user", "technician"}, {"port", "/dev/ttyUSB0"}, {"device", "/dev/ttyUSB0"},
          {"adapter", {{"vendor_id", "0403"}, {"product_id", "6001"}, {"manufacturer", "FTDI"},
                       {"product", "FT232R USB UART"}, {"serial", "A50285BI"},
                       {"stable_name", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}}},
          {"rate_chosen", 38400}, {"rate", 38400}, {"esn", "1234ABCD"}, {"hw_features", "0x00000001"},
          {"family", "503+"}, {"serial_start", 4711}, {"serial_end", 4711}, {"images", images},
          {"result", "completed"}, {"failed_step", nullptr}, {"error", nullptr},
          {"radio_state", "The radio restarted with its new firmware and its serial number was written back."},
          {"advice", nullptr}, {"recovery_file", "/home/technician/1234ABCD"}, {"recovery_kept", false},
          {"support_log", "/home/technician/.local/state/p25update/logs/20261213T012832-1234ABCD.log"}};
}

// The history lies beside the build, on the disk a technician's home would be on (a RAM-backed /tmp
// would make the flush free).
void AppendRecord(benchmark::State& state) {
  const HistoryKey key{state.range(0) != 0 ? "shop secret" : ""};
  const std::string file = (std::filesystem::current_path() / ("p25bench-history-" + std::to_string(::getpid()) +
                                                              ".jsonl")).string();
  const json record = WholeUpdateRecord();
  std::string line, reason;
  for (int i = 0; i < 2000; ++i) AppendHistoryRecord(file, record, key, line, reason);
  for (auto _ : state) {
    if (!AppendHistoryRecord(file, record, key, line, reason)) state.SkipWithError(reason.c_str());
  }
  state.counters["bytes_per_record"] = static_cast<double>(line.size() + 1);
  std::filesystem::remove(file);
}
BENCHMARK(AppendRecord)->Arg(0)->Arg(1)->ArgName("keyed")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same without the file: finding the last hash in a 64 KB tail and sealing the record, the part
// of an append that is not the system's.
void SealAfterTail(benchmark::State& state) {
  const json record = WholeUpdateRecord();
  std::string tail;
  while (tail.size() < 64 * 1024) tail += SealRecord(record, FindHistoryEnd(tail, true).prev, {});
  tail.erase(0, 100);
  for (auto _ : state) {
    const HistoryEnd end = FindHistoryEnd(tail, false);
    benchmark::DoNotOptimize(SealRecord(record, end.prev, {}));
  }
}
BENCHMARK(SealAfterTail)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
