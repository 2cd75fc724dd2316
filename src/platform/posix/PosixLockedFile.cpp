#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/LockedFile.h"
#include "platform/LogFolder.h"

namespace p25 {

namespace {

// flock serialises open files, but on some network file systems it falls back to per-process
// locks, which would let a fleet's threads in; this covers them.
std::mutex& ProcessLock() {
  static std::mutex lock;
  return lock;
}

bool Failed(std::string& reason, int code) {
  reason = std::strerror(code != 0 ? code : EIO);
  return false;
}

}  // namespace

bool LockedFile::Open(const std::string& path, std::string& reason) {
  Close();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !MakeFolder(folder.string(), reason)) return false;
  ProcessLock().lock();
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    created_ = fd >= 0;
  }
  int code = errno;
  if (fd >= 0) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A file system without flock still has the process lock; nothing better is on offer there.
  }
  if (fd < 0) {
    ProcessLock().unlock();
    return Failed(reason, code);
  }
  handle_ = fd;
  path_ = path;
  return true;
}

bool LockedFile::ReadTail(uint64_t maxBytes, std::string& tail, uint64_t& size, std::string& reason) {
  const int fd = static_cast<int>(handle_);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failed(reason, errno);
  size = static_cast<uint64_t>(info.st_size);
  const uint64_t count = size < maxBytes ? size : maxBytes;
  tail.assign(count, '\0');
  uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, tail.data() + done, count - done, static_cast<off_t>(size - count + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed(reason, n < 0 ? errno : EIO);
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool LockedFile::Append(const std::string& bytes, std::string& reason) {
  const int fd = static_cast<int>(handle_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed(reason, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (::fdatasync(fd) != 0) return Failed(reason, errno);
  if (created_) {
    // A new file's name lives in its folder: without this a power cut can lose the file itself.
    created_ = false;
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

void LockedFile::Close() {
  if (handle_ < 0) return;
  // Closing the file releases its lock.
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  ProcessLock().unlock();
}

}  // namespace p25
