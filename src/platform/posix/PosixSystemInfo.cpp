/*
 * Reads facts about the host and its serial ports from a sysfs-style device tree and a proc-style
 * process folder, both passed in as roots. Most port functions reduce the device name to its tty
 * name by following links, then look under class/tty/<tty>. For a USB adapter they climb from the
 * tty's device folder to the first folder with an idVendor attribute; for a built-in port they
 * read the UART's type, port and irq. The host name, user name, local time and kernel text come
 * from the usual POSIX calls.
 */
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"

namespace p25 {

namespace fs = std::filesystem;

namespace {

// Whether the read succeeds is not checked; whatever value it leaves is passed through
// CleanDeviceText.
std::string Attribute(const fs::path& file) {
  std::string value;
  ReadWholeFile(file.string(), value);
  return CleanDeviceText(value);
}

// Links are followed first, so a /dev/serial/by-id name yields the tty it leads to, such as
// ttyUSB0.
std::string TtyOf(const std::string& device) { return fs::path(ResolvedDevicePath(device)).filename().string(); }

// What a USB device says of itself, found from the tty's device (the adapter's interface) a level or
// two up.
struct UsbFacts {
  bool found = false;
  std::string ids, manufacturer, product, serial, path;
};

// Climbs at most four levels (up 0 to 3) and stops early at the filesystem root; the first folder
// with a non-empty idVendor wins. A canonical error, such as a tty with no device folder, leaves
// found false.
UsbFacts UsbFactsOf(const std::string& tty, const std::string& deviceTree) {
  UsbFacts facts;
  if (tty.empty()) return facts;
  std::error_code error;
  fs::path at = fs::canonical(deviceTree + "/class/tty/" + tty + "/device", error);
  for (int up = 0; !error && up < 4 && at.has_relative_path(); ++up, at = at.parent_path()) {
    const std::string vendor = Attribute(at / "idVendor");
    if (vendor.empty()) continue;
    facts.found = true;
    facts.ids = "USB " + vendor + ":" + Attribute(at / "idProduct");
    facts.manufacturer = Attribute(at / "manufacturer");
    facts.product = Attribute(at / "product");
    facts.serial = Attribute(at / "serial");
    facts.path = at.filename().string();  // "1-2.3": the bus and the hub ports it is plugged into
    break;
  }
  return facts;
}

// Maps the numeric sysfs type to a UART name, so "4" gives "16550A"; 0, a non-number (atoi gives
// 0) or anything past 8 gives nullptr.
const char* UartKind(const std::string& type) {
  static const std::array<const char*, 9> kinds = {"", "8250", "16450", "16550", "16550A", "Cirrus", "16650", "16650V2",
                                                   "16750"};
  const int n = std::atoi(type.c_str());
  return n > 0 && n < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(n)] : nullptr;
}

}  // namespace

std::string OperatingSystemText() {
  utsname name{};
  if (::uname(&name) != 0) return "POSIX";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

// canonical follows every link; if that fails, for example because the node does not exist, the
// name comes back unchanged.
std::string ResolvedDevicePath(const std::string& device) {
  std::error_code error;
  const fs::path resolved = fs::canonical(device, error);
  return error ? device : resolved.string();
}

std::string SerialAdapterName(const std::string& device, const std::string& deviceTree) {
  const std::string tty = TtyOf(device);
  const UsbFacts usb = UsbFactsOf(tty, deviceTree);
  if (usb.found) {
    // Makers often repeat their name in the product's.
    std::string name = usb.product.rfind(usb.manufacturer, 0) == 0 ? usb.product
                       : usb.product.empty()                       ? usb.manufacturer
                                                                   : usb.manufacturer + " " + usb.product;
    // The name is the product when it starts with the manufacturer (an empty manufacturer always
    // matches), else the manufacturer when there is no product, else both joined. With both empty
    // it falls back to "USB <vendor>:<product>"; the result reads like "Acme Serial (serial A1,
    // usb 1-2.3)".
    if (name.empty()) name = usb.ids;
    name += " (";
    if (!usb.serial.empty()) name += "serial " + usb.serial + ", ";
    return name + "usb " + usb.path + ")";
  }
  // A UART the serial driver found, by its kind, I/O port and interrupt.
  if (tty.empty()) return {};
  // Only a type that UartKind knows gives a name here; a missing or zero type gives an empty
  // string.
  const fs::path port = fs::path(deviceTree) / "class/tty" / tty;
  const char* kind = UartKind(Attribute(port / "type"));
  if (kind == nullptr) return {};
  return std::string(kind) + " UART (io " + Attribute(port / "port") + ", irq " + Attribute(port / "irq") + ")";
}

// For a USB adapter the ids are appended after the name; the USB folders are walked twice, once
// here and once inside SerialAdapterName.
std::string SerialAdapterText(const std::string& device, const std::string& deviceTree) {
  const UsbFacts usb = UsbFactsOf(TtyOf(device), deviceTree);
  const std::string name = SerialAdapterName(device, deviceTree);
  return usb.found ? name + ", " + usb.ids : name;
}

// Empty when the driver has no latency_timer attribute, which AskLowLatency treats as nothing to
// report.
std::string AdapterLatencyTimer(const std::string& device, const std::string& deviceTree) {
  const std::string tty = TtyOf(device);
  return tty.empty() ? std::string() : Attribute(fs::path(deviceTree) / "class/tty" / tty / "device/latency_timer");
}

// Only an exact "0" counts as absent; a missing type attribute reads as empty, so such a port is
// kept.
bool UartAbsent(const std::string& device, const std::string& deviceTree) {
  // The driver keeps a node for each UART it may have; type 0 says none answered there.
  return Attribute(fs::path(deviceTree) / "class/tty" / TtyOf(device) / "type") == "0";
}

// Each numeric process folder except this process is scanned, and each of its descriptor links is
// compared with the resolved node; the inner break lists each process at most once. ModemManager
// and brltty are flagged whenever they run, whether or not they hold the port.
std::string PortHolderAdvice(const std::string& device, const std::string& procRoot) {
  const std::string node = ResolvedDevicePath(device);
  const std::string self = std::to_string(::getpid());
  std::vector<std::string> holders;
  bool modemManager = false, brltty = false;
  std::error_code error;
  for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
    const std::string pid = it->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string program = Attribute(it->path() / "comm");
    modemManager |= program == "ModemManager";
    brltty |= program == "brltty";
    // Another user's descriptors are not shown; those programs stay unnamed.
    std::error_code fdError;
    for (fs::directory_iterator fd(it->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd; fd.increment(fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd->path(), linkError).string() != node) continue;
      holders.push_back(program + " (process " + pid + ")");
      break;
    }
  }
  std::string advice;
  if (holders.empty()) {
    advice = ": another program is using the port";
  } else {
    advice = ": " + node + " is held by ";
    for (size_t i = 0; i < holders.size(); ++i) advice += (i == 0 ? "" : ", ") + holders[i];
  }
  if (modemManager)
    advice += "; ModemManager, which probes USB serial adapters for modems, is running: stop it while updating "
              "('sudo systemctl stop ModemManager')";
  if (brltty)
    advice += "; brltty, which takes some USB serial adapters for braille displays, is running: without a braille "
              "display, remove it ('sudo apt-get remove brltty')";
  return advice + "; close the program and try again";
}

// Unlike UsbFactsOf, a readable idVendor file is enough to stop the climb, even if empty. After
// the USB attributes it looks for a udev link resolving to the same node, by-id first, then
// by-path; the first match becomes stableName.
SerialAdapter SerialAdapterOf(const std::string& device, const std::string& deviceTree,
                              const std::string& deviceFolder) {
  SerialAdapter adapter;
  const std::string resolved = ResolvedDevicePath(device);
  const std::string tty = fs::path(resolved).filename().string();
  if (tty.empty()) return adapter;
  std::error_code error;
  // The tty's device is the adapter's interface; the USB device with its ids is a level or two up.
  fs::path at = fs::canonical(deviceTree + "/class/tty/" + tty + "/device", error);
  for (int up = 0; !error && up < 4 && at.has_relative_path(); ++up, at = at.parent_path()) {
    std::string vendor;
    if (!ReadWholeFile((at / "idVendor").string(), vendor)) continue;
    auto read = [&at](const char* attribute) {
      std::string value;
      ReadWholeFile((at / attribute).string(), value);
      return CleanDeviceText(value);
    };
    adapter.vendorId = CleanDeviceText(vendor);
    adapter.productId = read("idProduct");
    adapter.manufacturer = read("manufacturer");
    adapter.product = read("product");
    adapter.serial = read("serial");
    break;
  }
  if (!adapter.Found()) return adapter;
  // udev's links name the adapter by its serial number (by-id) or, lacking one, by its socket.
  for (const char* kind : {"by-id", "by-path"}) {
    for (fs::directory_iterator it(deviceFolder + "/serial/" + kind, error), end; !error && it != end;
         it.increment(error)) {
      if (ResolvedDevicePath(it->path().string()) != resolved) continue;
      adapter.stableName = it->path().string();
      return adapter;
    }
    // The error code is shared by both loops; without clearing it, a missing by-id folder would
    // stop the by-path search too.
    error.clear();
  }
  return adapter;
}

std::string HostName() {
  char name[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating NUL even when a long name is
  // cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return CleanDeviceText(name);
}

std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[2048];
  // Falls back to $USER when the account has no password entry, and to an empty name when that is
  // unset too.
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets; the UTC offset is stored in
// minutes, so a tm_gmtoff of 3600 gives 60. If localtime_r fails, a default LocalTime is returned.
LocalTime LocalTimeOf(int64_t secondsSinceEpoch) {
  const auto t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace p25
