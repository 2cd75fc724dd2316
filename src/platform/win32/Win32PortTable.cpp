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

bool DevicePresent(const std::string&) { return true; }

std::string DeviceNameFor(const std::string& port) {
  const bool bare = port.size() > 3 && (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
                    (port[2] == 'M' || port[2] == 'm') &&
                    port.find_first_not_of("0123456789", 3) == std::string::npos;
  return bare ? "\\\\.\\" + port : port;
}

}  // namespace p25
