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

}  // namespace p25
