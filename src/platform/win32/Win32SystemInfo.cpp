/*
 * Reports facts about the host and its serial ports. The system version comes from ntdll. For a
 * COM port, PortFactsOf gathers the USB ids, maker, friendly name, instance id and latency timer
 * from the SetupAPI device list and the device's registry key. SerialAdapterName,
 * SerialAdapterText and SerialAdapterOf shape that into a name, a longer text or a SerialAdapter,
 * each running the lookup again. Host name, user name and local time with its UTC offset complete
 * the set. Arguments left unnamed are ignored on this platform.
 */
#include <windows.h>
// clang-format off: the GUIDs are defined only with initguid.h first.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/SystemInfo.h"

namespace p25 {

std::string OperatingSystemText() {
  // GetVersionEx reports what the manifest claims, not the system; ntdll tells the truth.
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  std::string text = "Windows";
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Without ntdll the text stays the bare "Windows".
  if (ntdll == nullptr) return text;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const auto getVersion = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  // RtlGetVersion returns 0 on success, giving text such as "Windows 10.0 build 19045". Otherwise
  // the version part is left out.
  if (getVersion != nullptr && getVersion(&version) == 0)
    text += " " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + " build " +
            std::to_string(version.dwBuildNumber);
  using WineVersionCall = const char*(CDECL*)();
  const auto wine = reinterpret_cast<WineVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  // Only a Wine host exports wine_get_version from ntdll, so finding it appends the Wine version.
  if (wine != nullptr) text += std::string(" (Wine ") + wine() + ")";
  return text;
}

std::string ResolvedDevicePath(const std::string& device) { return device; }

namespace {

// What the system's device list says of the port's device.
struct PortFacts {
  bool found = false;
  std::string ids, maker, friendly, instance, latency;
};

PortFacts PortFactsOf(const std::string& device) {
  // "\\.\COM3" is the port the system's device list calls "COM3".
  const std::string port = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
  PortFacts facts;
  // DIGCF_PRESENT limits the list to port-class devices connected now. If the list cannot be made,
  // facts.found stays false.
  const HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return facts;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  // Ends at the first device whose PortName matches, or when SetupDiEnumDeviceInfo has no more
  // items.
  for (DWORD i = 0; !facts.found && SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    const HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    char name[64] = {};
    // One byte is held back, so name keeps a terminating zero even when the stored string fills
    // the buffer without one.
    DWORD size = sizeof name - 1;
    DWORD type = 0;
    const bool named = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                           ERROR_SUCCESS && type == REG_SZ;
    // FTDI's driver keeps the adapter's latency timer beside the port name.
    DWORD latency = 0;
    size = sizeof latency;
    // Read only once the name was found, reusing type. The latency stays empty when the value is
    // absent or is not a DWORD.
    const bool timed = named && RegQueryValueExA(key, "LatencyTimer", nullptr, &type, reinterpret_cast<BYTE*>(&latency),
                                                 &size) == ERROR_SUCCESS && type == REG_DWORD;
    RegCloseKey(key);
    // _stricmp ignores case, so "com3" matches "COM3". The key is already closed before a skipped
    // device moves on.
    if (!named || _stricmp(name, port.c_str()) != 0) continue;
    facts.found = true;
    if (timed) facts.latency = std::to_string(latency);
    // A property that is a list of strings gives its first, the most specific.
    const auto property = [&](DWORD which) {
      char value[512] = {};
      // Two bytes are held back, so a multi-string list keeps its double terminator. strnlen then
      // stops at the end of the first string. A failed query gives an empty string.
      if (!SetupDiGetDeviceRegistryPropertyA(set, &info, which, nullptr, reinterpret_cast<BYTE*>(value),
                                             sizeof value - 2, nullptr))
        return std::string();
      return CleanDeviceText(std::string_view(value, strnlen(value, sizeof value)));
    };
    facts.ids = UsbIdsOfHardwareId(property(SPDRP_HARDWAREID));
    facts.maker = property(SPDRP_MFG);
    facts.friendly = property(SPDRP_FRIENDLYNAME);
    // The friendly name ends with the port's own name, which the list shows already.
    const std::string suffix = " (" + port + ")";
    // "USB Serial Port (COM3)" becomes "USB Serial Port". A name made of the suffix alone is kept,
    // since the size must exceed the suffix's.
    if (facts.friendly.size() > suffix.size() &&
        _stricmp(facts.friendly.c_str() + facts.friendly.size() - suffix.size(), suffix.c_str()) == 0)
      facts.friendly.resize(facts.friendly.size() - suffix.size());
    char instance[256] = {};
    if (SetupDiGetDeviceInstanceIdA(set, &info, instance, sizeof instance, nullptr))
      facts.instance = CleanDeviceText(instance);
  }
  // Reached whether or not a port matched, so the list is freed on both paths.
  SetupDiDestroyDeviceInfoList(set);
  return facts;
}

}  // namespace

std::string SerialAdapterName(const std::string& device, const std::string&) {
  const PortFacts facts = PortFactsOf(device);
  if (!facts.found) return {};
  // The friendly name is used, else the USB ids. A maker "M" then gives "USB Serial Port (M)", or
  // just "M" when both are empty.
  std::string name = facts.friendly.empty() ? facts.ids : facts.friendly;
  if (!facts.maker.empty()) name += name.empty() ? facts.maker : " (" + facts.maker + ")";
  return name;
}

std::string SerialAdapterText(const std::string& device, const std::string&) {
  const PortFacts facts = PortFactsOf(device);
  std::string text = SerialAdapterName(device, {});
  // Appends the ids and "device " plus the instance id, comma-separated and skipping empty parts.
  // When no friendly name was found, the ids appear twice.
  for (const std::string& part : {facts.ids, facts.instance.empty() ? std::string() : "device " + facts.instance})
    if (!part.empty()) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string AdapterLatencyTimer(const std::string& device, const std::string&) { return PortFactsOf(device).latency; }

bool UartAbsent(const std::string&, const std::string&) { return false; }

// Windows does not say which program holds a port.
std::string PortHolderAdvice(const std::string&, const std::string&) {
  return ": another program is using the port; close it and try again";
}

SerialAdapter SerialAdapterOf(const std::string& device, const std::string&, const std::string&) {
  const PortFacts facts = PortFactsOf(device);
  SerialAdapter adapter;
  // Only this 13-character form is split: the vendor at characters 4 to 7, the product at 9 to 12.
  // Other forms leave both ids empty.
  if (facts.ids.size() == 13) {  // "USB 0403:6001"
    adapter.vendorId = facts.ids.substr(4, 4);
    adapter.productId = facts.ids.substr(9, 4);
  }
  adapter.manufacturer = facts.maker;
  adapter.product = facts.friendly;
  adapter.stableName = facts.instance;
  return adapter;
}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  // On success GetComputerNameA sets size to the name's length without the terminator.
  return GetComputerNameA(name, &size) ? CleanDeviceText(std::string_view(name, size)) : std::string();
}

std::string UserName() {
  const char* user = std::getenv("USERNAME");
  return user != nullptr ? user : "";
}

LocalTime LocalTimeOf(int64_t secondsSinceEpoch) {
  const auto t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  // On failure a default LocalTime is returned.
  if (localtime_s(&local, &t) != 0) return {};
  std::tm copy = local;
  // The local fields read as UTC, less the instant itself, is the zone's offset.
  const std::time_t asUtc = _mkgmtime(&copy);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>((asUtc - t) / 60)};
}

}  // namespace p25
