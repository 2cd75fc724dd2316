#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/LogFolder.h"

namespace p25 {

namespace {

// The base directory specification ignores a relative XDG_* folder.
std::string BaseFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return std::string(home) + fallback;
  return {};
}

}  // namespace

std::string DefaultLogFolder() {
  const std::string base = BaseFolder("XDG_STATE_HOME", "/.local/state");
  return base.empty() ? base : base + "/p25update/logs";
}

std::string DefaultHistoryFile() {
  const std::string base = BaseFolder("XDG_DATA_HOME", "/.local/share");
  return base.empty() ? base : base + "/p25update/history.jsonl";
}

const char* NoLogFolderReason() { return "neither XDG_STATE_HOME nor HOME names a folder for it"; }

std::FILE* CreateNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  // A second name that cannot replace anything, then the first one goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    // Should the old name stay, the file is still under the new one.
    ::unlink(from.c_str());
    return true;
  }
  // File systems without links: the check and the rename are then two steps.
  if (errno == EEXIST || ::access(to.c_str(), F_OK) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace p25
