/*
 * Keeps the simulated flash as two parallel arrays, the byte values and each byte's state, and
 * allocates both only on the first erase or program. Until then every byte reads as factory
 * content. CanProgram checks a write against the current states, and Program then stores it
 * without checking again.
 */
#include "FlashMemory.h"

#include <algorithm>

namespace p25 {

FlashMemory::FlashMemory() = default;

void FlashMemory::EnsureStorage() {
  // Storage already exists, and reassigning it would throw away everything erased or written so
  // far.
  if (!cells_.empty()) return;
  data_.assign(kSize, 0);
  cells_.assign(kSize, Cell::Factory);
}

void FlashMemory::Erase(uint32_t address, uint32_t length) {
  // Out-of-range requests are ignored and allocate nothing.
  if (!Contains(address, length)) return;
  EnsureStorage();
  std::fill_n(data_.begin() + address, length, uint8_t{0xFF});
  std::fill_n(cells_.begin() + address, length, Cell::Erased);
}

bool FlashMemory::CanProgram(uint32_t address, const uint8_t* data, uint32_t length) const {
  // Without storage every byte is factory content, so nothing can be programmed yet.
  if (!Contains(address, length) || cells_.empty()) return false;
  for (uint32_t i = 0; i < length; ++i) {
    const Cell cell = cells_[address + i];
    // Writing 0x12 over a programmed 0x12 passes, while writing 0x13 over it fails, as does
    // writing over any factory byte.
    if (cell != Cell::Erased && !(cell == Cell::Programmed && data_[address + i] == data[i])) return false;
  }
  return true;
}

void FlashMemory::Program(uint32_t address, const uint8_t* data, uint32_t length) {
  // Program does not consult CanProgram; it overwrites whatever the cells held.
  if (!Contains(address, length)) return;
  EnsureStorage();
  std::copy_n(data, length, data_.begin() + address);
  std::fill_n(cells_.begin() + address, length, Cell::Programmed);
}

std::vector<uint8_t> FlashMemory::Read(uint32_t address, uint32_t length) const {
  if (!Contains(address, length)) return {};
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = At(address + i);
  return bytes;
}

bool FlashMemory::All(uint32_t address, uint32_t length, Cell cell) const {
  if (!Contains(address, length)) return false;
  // Without storage only a Factory query holds. With storage, a zero-length range is true for any
  // cell, because all_of on an empty range is true.
  if (cells_.empty()) return cell == Cell::Factory;
  return std::all_of(cells_.begin() + address, cells_.begin() + address + length,
                     [cell](Cell c) { return c == cell; });
}

}  // namespace p25
