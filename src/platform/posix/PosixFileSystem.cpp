#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileSystem.h"

namespace p25 {

bool AppendDurably(const std::string& path, const std::string& bytes, uint32_t* systemError) {
  uint32_t scratch = 0;
  uint32_t& error = systemError != nullptr ? *systemError : scratch;
  error = 0;
  // The first failure is the one worth reporting.
  const auto failed = [&error](int code) {
    if (error == 0) error = static_cast<uint32_t>(code != 0 ? code : EIO);
    return false;
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) return failed(errno);
  // In a folder shared by a group (set-group-id, as the package makes it) another technician's update
  // must be able to append to this radio's file and remove it, whatever this user's umask.
  const size_t cut = path.rfind('/');
  const std::string parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  struct stat folderInfo {};
  struct stat fileInfo {};
  if (::stat(parent.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISGID) != 0 && ::fstat(fd, &fileInfo) == 0 &&
      fileInfo.st_uid == ::geteuid() && (fileInfo.st_mode & 0060) != 0060)
    ::fchmod(fd, (fileInfo.st_mode & 07777) | 0060);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = failed(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The record may be the only copy of a serial number: it must be on the disk before flashing.
  if (ok && ::fsync(fd) != 0) ok = failed(errno);
  if (::close(fd) != 0) ok = failed(errno);
  // A new file's name lives in its folder: without this a power cut can lose the file itself.
  if (ok) {
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Some file systems cannot sync a folder at all (EINVAL); theirs is then as durable as it gets.
    if (dir < 0 || (::fsync(dir) != 0 && errno != EINVAL)) ok = failed(errno);
    if (dir >= 0) ::close(dir);
  }
  return ok;
}

bool OverwriteDurably(const std::string& path, const std::string& bytes, uint32_t* systemError) {
  uint32_t scratch = 0;
  uint32_t& error = systemError != nullptr ? *systemError : scratch;
  error = 0;
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) {
    error = static_cast<uint32_t>(errno);
    return false;
  }
  const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), 0);
  bool ok = n == static_cast<ssize_t>(bytes.size()) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
            ::fdatasync(fd) == 0;
  if (!ok) error = static_cast<uint32_t>(n >= 0 && errno == 0 ? ENOSPC : errno);
  if (::close(fd) != 0 && ok) {
    error = static_cast<uint32_t>(errno);
    ok = false;
  }
  // A new file's name reaches the disk with its folder.
  if (ok && !existed) ok = AppendDurably(path, std::string(), systemError);
  return ok;
}

}  // namespace p25
