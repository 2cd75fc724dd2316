#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/PortTable.h"
#include "platform/SystemInfo.h"

namespace p25 {

namespace {

void AddUnique(PortTable& table, const std::string& display, const std::string& device) {
  if (table.Size() >= kMaxPortRows) return;
  if (std::find(table.deviceNames.begin(), table.deviceNames.end(), device) != table.deviceNames.end()) return;
  table.Add(display, device, SerialAdapterName(device));
}

std::vector<std::string> Sorted(const std::filesystem::path& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (prefix.empty() || name.rfind(prefix, 0) == 0) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string ShortName(const std::string& path) {
  if (path.rfind("/dev/serial/", 0) == 0) {
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    if (!error) return target.filename().string();
  }
  return std::filesystem::path(path).filename().string();
}

}  // namespace

PortTable SystemPortTable() {
  PortTable table;
  if (const char* listed = std::getenv("P25UPDATE_PORTS")) {
    std::string all(listed);
    size_t start = 0;
    while (start <= all.size()) {
      const size_t end = std::min(all.find(':', start), all.size());
      const std::string path = all.substr(start, end - start);
      // The list is narrow: show the name, open the path; a /dev/serial link (by-id, by-path) is shown
      // by the short name of the device it leads to, as the links found below are.
      if (!path.empty()) AddUnique(table, ShortName(path), path);
      start = end + 1;
    }
  }
  // A by-id link stays with the adapter when the kernel numbers its ttyUSB anew, so it is what the row
  // opens; the row shows the device's own short name.
  for (const auto& path : Sorted("/dev/serial/by-id", "")) {
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    if (error) continue;
    if (std::find(table.deviceNames.begin(), table.deviceNames.end(), target.string()) != table.deviceNames.end())
      continue;
    AddUnique(table, target.filename().string(), path);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    for (const auto& path : Sorted("/dev", prefix)) {
      bool aliased = false;
      for (const auto& known : table.deviceNames) {
        std::error_code error;
        if (std::filesystem::equivalent(known, path, error)) aliased = true;
      }
      if (!aliased && !UartAbsent(path)) AddUnique(table, std::filesystem::path(path).filename().string(), path);
    }
  }
  return table;
}

std::string DeviceNameFor(const std::string& port) { return port; }

bool DevicePresent(const std::string& device) {
  std::error_code error;
  return std::filesystem::exists(device, error);
}

std::vector<std::string> PortsMatching(const std::string& pattern) {
  const std::filesystem::path path(pattern);
  const std::string leaf = path.filename().string();
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error))
    if (MatchesPortPattern(leaf.c_str(), entry.path().filename().string().c_str(), false))
      found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace p25
