#include <windows.h>

#include "platform/PortTable.h"
#include "platform/SystemInfo.h"

namespace p25 {

// Always the same ten rows, whatever ports the machine has; each opens its device-namespace path.
PortTable SystemPortTable() {
  PortTable table;
  for (int n = 1; n <= kMaxPortRows; ++n) {
    const std::string display = "COM" + std::to_string(n);
    const std::string device = "\\\\.\\" + display;
    table.Add(display, device, SerialAdapterName(device));
  }
  return table;
}

bool DevicePresent(const std::string& device) {
  // A COM port is a DOS device name while its hardware is there; any other name is left to its open.
  const std::string prefix = "\\\\.\\";
  const std::string name = device.rfind(prefix, 0) == 0 ? device.substr(prefix.size()) : device;
  char target[512];
  if (QueryDosDeviceA(name.c_str(), target, sizeof target) != 0) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> PortsMatching(const std::string& pattern) {
  std::vector<std::string> found;
  for (int n = 1; n <= 256; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (MatchesPortPattern(pattern.c_str(), name.c_str(), true) && DevicePresent(name)) found.push_back(name);
  }
  return found;
}

std::string DeviceNameFor(const std::string& port) {
  const bool bare = port.size() > 3 && (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
                    (port[2] == 'M' || port[2] == 'm') &&
                    port.find_first_not_of("0123456789", 3) == std::string::npos;
  return bare ? "\\\\.\\" + port : port;
}

}  // namespace p25
