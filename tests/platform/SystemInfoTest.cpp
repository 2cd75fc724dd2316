// What the support log learns of the port: the USB adapter from a device tree laid out as Linux lays
// out its own, through a link to the port as the radio's cable is often named.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/PortTable.h"
#include "platform/SystemInfo.h"

namespace p25 {
namespace {

namespace fs = std::filesystem;

TEST(SystemInfo, NamesTheUsbAdapterBehindALinkedPort) {
  const fs::path root = fs::temp_directory_path() / ("p25sysinfo-" + std::to_string(::getpid()));
  const fs::path usb = root / "sys/devices/pci0000:00/usb1/1-2";
  fs::create_directories(usb / "1-2:1.0/ttyUSB7");
  fs::create_directories(root / "sys/class/tty/ttyUSB7");
  fs::create_directory_symlink(usb / "1-2:1.0/ttyUSB7", root / "sys/class/tty/ttyUSB7/device");
  for (const auto& [name, value] : {std::pair{"idVendor", "0403\n"}, {"idProduct", "6001\n"},
                                    {"manufacturer", "FTDI\x01\n"}, {"product", " FT232R USB UART \n"}})
    std::ofstream(usb / name) << value;
  fs::create_directories(root / "dev");
  std::ofstream(root / "dev/ttyUSB7");
  fs::create_symlink(root / "dev/ttyUSB7", root / "radio");

  EXPECT_EQ(ResolvedDevicePath((root / "radio").string()), (root / "dev/ttyUSB7").string());
  EXPECT_EQ(SerialAdapterText((root / "radio").string(), (root / "sys").string()),
            "FTDI FT232R USB UART (usb 1-2), USB 0403:6001");
  std::ofstream(usb / "serial") << "A50285BI\n";
  std::ofstream(usb / "product") << "FTDI FT232R USB UART";  // a product that names its maker again
  std::ofstream(usb / "1-2:1.0/ttyUSB7/latency_timer") << "16\n";
  EXPECT_EQ(SerialAdapterName((root / "radio").string(), (root / "sys").string()),
            "FTDI FT232R USB UART (serial A50285BI, usb 1-2)");
  EXPECT_EQ(AdapterLatencyTimer((root / "radio").string(), (root / "sys").string()), "16");
  // A UART by its kind and place; a UART node with no UART behind it is left out of the port list.
  for (const auto& [tty, type] : {std::pair{"ttyS1", "4\n"}, {"ttyS2", "0\n"}}) {
    fs::create_directories(root / "sys/class/tty" / tty);
    std::ofstream(root / "sys/class/tty" / tty / "type") << type;
    std::ofstream(root / "sys/class/tty" / tty / "port") << "0x2F8\n";
    std::ofstream(root / "sys/class/tty" / tty / "irq") << "3\n";
  }
  EXPECT_EQ(SerialAdapterText("/dev/ttyS1", (root / "sys").string()), "16550A UART (io 0x2F8, irq 3)");
  EXPECT_FALSE(UartAbsent("/dev/ttyS1", (root / "sys").string()));
  EXPECT_TRUE(UartAbsent("/dev/ttyS2", (root / "sys").string()));
  // The history names it field by field, with udev's stable link to it.
  fs::create_directories(root / "dev/serial/by-id");
  fs::create_symlink(root / "dev/ttyUSB7", root / "dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0");
  const SerialAdapter adapter = SerialAdapterOf((root / "radio").string(), (root / "sys").string(), (root / "dev").string());
  EXPECT_EQ(adapter.vendorId + ":" + adapter.productId + " " + adapter.serial, "0403:6001 A50285BI");
  EXPECT_EQ(adapter.stableName, (root / "dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0").string());
  // A port that is no USB adapter, such as a pseudo-terminal, has nothing to say.
  EXPECT_EQ(SerialAdapterText("/dev/ptmx", (root / "sys").string()), "");
  EXPECT_EQ(AdapterLatencyTimer("/dev/ptmx", (root / "sys").string()), "");
  fs::remove_all(root);
}

TEST(SystemInfo, ReadsUsbIdsFromWindowsHardwareIds) {
  for (const auto& [id, ids] : {std::pair{"USB\\VID_0403&PID_6001&REV_0600", "USB 0403:6001"},
                                {"FTDIBUS\\COMPORT&VID_067B&PID_2303", "USB 067b:2303"},
                                {"VID_X10C4 USB\\VID_10C4&PID_EA60", "USB 10c4:ea60"},
                                {"USB\\VID_04&PID_6001", ""}, {"ACPI\\PNP0501", ""}, {"", ""}})
    EXPECT_EQ(UsbIdsOfHardwareId(id), ids) << id;
}

TEST(PortPattern, MatchesNamesAndFindsTheDevicesOfAFolder) {
  const struct {
    const char* pattern;
    const char* name;
    bool anyCase;
    bool matches;
  } rows[] = {
      {"ttyUSB*", "ttyUSB0", false, true},    {"ttyUSB?", "ttyUSB10", false, false},
      {"*-port0", "pci-0:1.2-port0", false, true}, {"com*", "COM12", true, true},
      {"com*", "COM12", false, false},        {"COM1?", "COM1", true, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(MatchesPortPattern(row.pattern, row.name, row.anyCase), row.matches) << row.pattern << " " << row.name;
  const fs::path folder = fs::temp_directory_path() / ("p25-ports-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const char* name : {"usb-b-port0", "usb-a-port0", "usb-a-port1"}) std::ofstream(folder / name);
  EXPECT_EQ(PortsMatching((folder / "*-port0").string()),
            (std::vector<std::string>{(folder / "usb-a-port0").string(), (folder / "usb-b-port0").string()}));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace p25
