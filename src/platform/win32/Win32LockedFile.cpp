/*
 * Holds one file open for reading and appending under a process-wide mutex and an exclusive lock
 * over the whole file. Open takes both and keeps them until Close releases them, so a second Open
 * elsewhere in this process waits on the mutex. Each successful Open must be paired with a Close
 * on the same object. ReadTail reads the last bytes at explicit offsets. Append writes the bytes
 * and flushes them before reporting success.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/LockedFile.h"
#include "platform/LogFolder.h"
#include "platform/SerialDevice.h"

namespace p25 {

namespace {

// A function-local static, so the mutex exists on first use whatever the order of static
// initialisation.
std::mutex& ProcessLock() {
  static std::mutex lock;
  return lock;
}

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Always returns false, so callers can write return Failed(reason).
bool Failed(std::string& reason) {
  const DWORD code = GetLastError();
  reason = SystemErrorText(code != 0 ? code : ERROR_WRITE_FAULT);
  return false;
}

}  // namespace

bool LockedFile::Open(const std::string& path, std::string& reason) {
  Close();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent and skips the folder creation.
  if (!folder.empty() && !MakeFolder(folder.string(), reason)) return false;
  // Taken before the file opens and kept after a successful Open. Each failure path below unlocks
  // it again.
  ProcessLock().lock();
  // Other writers and readers share it; the lock below is what serialises the writers.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ProcessLock().unlock();
    return Failed(reason);
  }
  OVERLAPPED whole{};
  // The zeroed OVERLAPPED gives offset 0, and the MAXDWORD:MAXDWORD length covers the whole file
  // and any growth. Without LOCKFILE_FAIL_IMMEDIATELY the call waits while another process holds
  // the lock.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    Failed(reason);
    CloseHandle(file);
    ProcessLock().unlock();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  path_ = path;
  return true;
}

bool LockedFile::ReadTail(uint64_t maxBytes, std::string& tail, uint64_t& size, std::string& reason) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(Handle(handle_), &length)) return Failed(reason);
  size = static_cast<uint64_t>(length.QuadPart);
  // With a 500-byte file and maxBytes 200, count is 200 and reading starts at offset 300. An empty
  // file gives an empty tail and success.
  const uint64_t count = std::min(size, maxBytes);
  tail.assign(count, '\0');
  uint64_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    const uint64_t offset = size - count + done;
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const auto chunk = static_cast<DWORD>(std::min<uint64_t>(count - done, 1u << 20));
    // Each read names its own offset in the OVERLAPPED, so the append position does not decide
    // where it reads. A zero-byte read is treated as a failure, which keeps the loop from
    // spinning.
    if (!ReadFile(Handle(handle_), tail.data() + done, chunk, &read, &at) || read == 0) return Failed(reason);
    done += read;
  }
  return true;
}

bool LockedFile::Append(const std::string& bytes, std::string& reason) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(Handle(handle_), bytes.data() + done, chunk, &written, nullptr) || written == 0)
      return Failed(reason);
    done += written;
  }
  if (!FlushFileBuffers(Handle(handle_))) return Failed(reason);
  return true;
}

void LockedFile::Close() {
  // -1 marks no open file, so Close on a closed object neither touches a handle nor unlocks a
  // mutex it does not hold.
  if (handle_ == -1) return;
  OVERLAPPED whole{};
  UnlockFileEx(Handle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(Handle(handle_));
  handle_ = -1;
  ProcessLock().unlock();
}

}  // namespace p25
