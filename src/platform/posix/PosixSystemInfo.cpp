#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"

namespace p25 {

namespace fs = std::filesystem;

std::string OperatingSystemText() {
  utsname name{};
  if (::uname(&name) != 0) return "POSIX";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

std::string ResolvedDevicePath(const std::string& device) {
  std::error_code error;
  const fs::path resolved = fs::canonical(device, error);
  return error ? device : resolved.string();
}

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
    error.clear();
  }
  return adapter;
}

std::string SerialAdapterText(const std::string& device, const std::string& deviceTree) {
  const SerialAdapter adapter = SerialAdapterOf(device, deviceTree);
  if (!adapter.Found()) return {};
  std::string text = "USB " + adapter.vendorId + ":" + adapter.productId;
  for (const std::string* value : {&adapter.manufacturer, &adapter.product})
    if (!value->empty()) text += ", " + *value;
  if (!adapter.serial.empty()) text += ", serial " + adapter.serial;
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return CleanDeviceText(name);
}

std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[2048];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

LocalTime LocalTimeOf(int64_t secondsSinceEpoch) {
  const auto t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace p25
