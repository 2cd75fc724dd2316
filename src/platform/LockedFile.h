#pragma once
#include <cstdint>
#include <string>

namespace p25 {

// A file shared by several writers (threads, programs, stations on one share), held under an
// exclusive lock from Open to Close: read its end, then append whole lines that reach the disk before
// Append returns. Threads of one process are serialised too, since some systems lock per process.
class LockedFile {
public:
  LockedFile() = default;
  ~LockedFile() { Close(); }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens (creating the file and its folder if need be) and waits for the lock; false with the
  // OS's reason.
  bool Open(const std::string& path, std::string& reason);
  // The file's size and its last bytes (at most maxBytes of them).
  bool ReadTail(uint64_t maxBytes, std::string& tail, uint64_t& size, std::string& reason);
  // Writes every byte at the end, then forces them to the disk.
  bool Append(const std::string& bytes, std::string& reason);
  // Releases the lock.
  void Close();

private:
  intptr_t handle_ = -1;
  bool created_ = false;
  std::string path_;
};

}  // namespace p25
