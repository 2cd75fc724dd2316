// Prints what the guest's FTDI driver asked of the emulated adapter, from QEMU's USB capture (pcap,
// Linux usbmon records): one line per vendor request that matters to the radio link, in order.
//   rate 19200 | dtr 1 | rts 1 | latency 1 | purge | reset
// A capture that is cut off at the end (the device pulled) ends the list quietly.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The rate an FT232B divisor gives: 3 MHz over the divisor and its eighths, as the chip computes it.
uint32_t FtdiRate(uint16_t value, uint16_t index) {
  static const int kEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
  int eighths = kEighths[((value & 0xC000) >> 14) | ((index & 1) << 2)];
  int divisor = value & 0x3FFF;
  if (divisor == 1 && eighths == 0) eighths = 4;
  if (divisor == 0 && eighths == 0) divisor = 1;
  const uint32_t over = static_cast<uint32_t>(8 * divisor + eighths);
  return (24000000u + over / 2) / over;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drivers-usb-capture FILE.pcap\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  constexpr size_t kFileHeader = 24, kRecordHeader = 16;
  constexpr uint32_t kUsbmonMmapped = 220, kUsbmon = 189;
  if (bytes.size() < kFileHeader || Le32(bytes.data()) != 0xA1B2C3D4u) {
    std::fprintf(stderr, "%s: not a little-endian pcap file\n", argv[1]);
    return 1;
  }
  const uint32_t linkType = Le32(bytes.data() + 20);
  if (linkType != kUsbmonMmapped && linkType != kUsbmon) {
    std::fprintf(stderr, "%s: link type %u is not a USB capture\n", argv[1], linkType);
    return 1;
  }
  for (size_t at = kFileHeader; at + kRecordHeader <= bytes.size();) {
    const uint32_t captured = Le32(bytes.data() + at + 8);
    const size_t start = at + kRecordHeader;
    if (captured > bytes.size() - start) break;
    at = start + captured;
    if (captured < 48) continue;
    const uint8_t* p = bytes.data() + start;
    // A submitted control transfer with its setup packet, vendor request from the host to the device.
    const bool submit = p[8] == 'S', control = p[9] == 2, setup = p[14] == 0;
    const uint8_t* s = p + 40;
    if (!submit || !control || !setup || s[0] != 0x40) continue;
    const uint16_t value = Le16(s + 2), index = Le16(s + 4);
    switch (s[1]) {
      case 0: std::printf(value == 0 ? "reset\n" : "purge\n"); break;
      case 1:
        if (value & 0x0100) std::printf("dtr %d\n", value & 1);
        if (value & 0x0200) std::printf("rts %d\n", (value >> 1) & 1);
        break;
      case 3: std::printf("rate %u\n", FtdiRate(value, index)); break;
      case 9: std::printf("latency %u\n", value & 0xFF); break;
      default: break;
    }
  }
  return 0;
}
