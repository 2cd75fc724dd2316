#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace p25 {

// What the support log says about the machine and the port.

// "Linux 6.1.0-18-amd64 #1 SMP ... x86_64", "Windows 10.0 build 19045".
std::string OperatingSystemText();
// The device a port name leads to, links followed; the name itself where there are no links.
std::string ResolvedDevicePath(const std::string& device);
// The USB serial adapter behind the device ("USB 0403:6001, FTDI, FT232R USB UART, serial A50285BI"),
// or empty when it is none or the system does not say. Linux tells it in its device tree under
// deviceTree (tests give their own).
std::string SerialAdapterText(const std::string& device, const std::string& deviceTree = "/sys");
// The adapter behind the device as a technician knows it: "FTDI FT232R USB UART (serial A12345,
// usb 1-2.3)", "16550A UART (io 0x2F8, irq 3)"; "COM7: USB Serial Port (FTDI)" on Windows. Empty when
// the system does not say. The port list shows it beside the port, and SerialAdapterText begins with it.
std::string SerialAdapterName(const std::string& device, const std::string& deviceTree = "/sys");
// True when the device is a UART node behind which the system found no UART (ttyS2 on most PCs).
bool UartAbsent(const std::string& device, const std::string& deviceTree = "/sys");
// The adapter's latency timer in ms as its driver shows it ("16"), or empty where it shows none.
std::string AdapterLatencyTimer(const std::string& device, const std::string& deviceTree = "/sys");
// Why the device cannot be had, when another program holds it: ": /dev/ttyUSB0 is held by minicom
// (process 4242); close it and try again", naming the programs the system shows (on Linux those of
// this user; ModemManager and brltty, which take USB serial adapters, where they run). procRoot is
// where the processes are listed (tests give their own).
std::string PortHolderAdvice(const std::string& device, const std::string& procRoot = "/proc");
// The USB serial adapter behind a port, field by field, for the service history; empty fields where
// the system does not say. stableName is a name that stays the adapter's across plugs and reboots:
// on Linux its link under /dev/serial/by-id (or by-path), on Windows its device instance id.
struct SerialAdapter {
  std::string vendorId, productId;  // "0403", "6001"
  std::string manufacturer, product, serial;
  std::string stableName;
  bool Found() const { return !vendorId.empty(); }
};
SerialAdapter SerialAdapterOf(const std::string& device, const std::string& deviceTree = "/sys",
                              const std::string& deviceFolder = "/dev");
// The machine's name and the user running the program; empty when the system does not say.
std::string HostName();
std::string UserName();
// Text a device reported about itself, kept to printable ASCII, trimmed and at most 64 characters.
std::string CleanDeviceText(std::string_view raw);
// "USB 0403:6001" from a Windows hardware id such as "USB\VID_0403&PID_6001&REV_0600" or
// "FTDIBUS\COMPORT&VID_0403&PID_6001"; empty when it names no USB vendor and product.
std::string UsbIdsOfHardwareId(std::string_view hardwareId);

struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;  // local time minus UTC
};
LocalTime LocalTimeOf(int64_t secondsSinceEpoch);

}  // namespace p25
