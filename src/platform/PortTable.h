#pragma once
#include <string>
#include <vector>

namespace p25 {

// One port as an update uses it.
struct PortChoice {
  std::string name;     // as the technician names it ("COM3", "/dev/ttyUSB0")
  std::string device;   // the path that opens it; empty: no port was chosen
  std::string adapter = {};  // what is behind it, as the system says; empty when it does not
};

// The rows of the port list: what the user sees, the device each row opens and the adapter behind it
// as the technician knows it ("FTDI FT232R USB UART (serial A12345, usb 1-2.3)"; empty when the
// system does not say).
struct PortTable {
  std::vector<std::string> displayNames;
  std::vector<std::string> deviceNames;
  std::vector<std::string> adapters;

  int Size() const { return static_cast<int>(deviceNames.size()); }
  void Add(const std::string& display, const std::string& device, const std::string& adapter = {}) {
    displayNames.push_back(display);
    deviceNames.push_back(device);
    adapters.push_back(adapter);
  }
  // A row as a list shows it: the name first, so a narrow list still shows it, the adapter after.
  std::string Shown(int row, const std::string& name) const {
    const std::string& adapter = adapters[static_cast<size_t>(row)];
    return adapter.empty() ? name : name + "  " + adapter;
  }
  std::string Shown(int row) const { return Shown(row, displayNames[static_cast<size_t>(row)]); }
  // The row's port; none outside the table.
  PortChoice At(int row) const {
    if (row < 0 || row >= Size()) return {};
    const auto i = static_cast<size_t>(row);
    return {displayNames[i], deviceNames[i], adapters[i]};
  }
};

inline constexpr int kMaxPortRows = 10;

// The ports of this machine: on Windows COM1 to COM10; elsewhere the paths listed in
// P25UPDATE_PORTS (colon-separated), then the serial devices found (not the UART nodes with no UART
// behind them), at most ten rows; each with the adapter behind it.
PortTable SystemPortTable();

// The device a port named by the user opens: on Windows "COM3" is \\.\COM3, the only form that
// reaches COM10 and up; elsewhere the name is the device's path.
std::string DeviceNameFor(const std::string& port);

// Whether the device is there now: a stable link (by-path, by-id) is gone while its adapter is out, and
// a COM port while its USB adapter is, so a bench position waits for it.
bool DevicePresent(const std::string& device);

// Whether a name matches a port pattern: '*' any run of characters, '?' any one; letters in either
// case where port names ignore it (Windows).
inline bool MatchesPortPattern(const char* pattern, const char* name, bool anyCase) {
  const auto same = [anyCase](char a, char b) {
    if (anyCase && a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (anyCase && b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    return a == b;
  };
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*')
    return MatchesPortPattern(pattern + 1, name, anyCase) ||
           (*name != '\0' && MatchesPortPattern(pattern, name + 1, anyCase));
  return *name != '\0' && (*pattern == '?' || same(*pattern, *name)) &&
         MatchesPortPattern(pattern + 1, name + 1, anyCase);
}

// The ports a pattern names now, sorted: the entries of its folder whose names match its last part;
// on Windows the COM ports that are there.
std::vector<std::string> PortsMatching(const std::string& pattern);

}  // namespace p25
