#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/RecoveryFolder.h"

namespace p25 {

namespace {
// Made by the package: group dialout, set-group-id, so every technician allowed to open a serial port
// may keep and find records here.
constexpr char kMachineFolder[] = "/var/lib/p25update";
}  // namespace

std::string UserRecoveryFolder() {
  // The base directory specification ignores a relative XDG_STATE_HOME.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/p25update/recovery";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/state/p25update/recovery";
  return {};
}

std::string DefaultRecoveryFolder() {
  if (const char* chosen = std::getenv("P25UPDATE_RECOVERY_DIR"); chosen != nullptr && chosen[0] != '\0')
    return chosen;
  struct stat info {};
  if (::stat(kMachineFolder, &info) == 0 && S_ISDIR(info.st_mode) && ::access(kMachineFolder, W_OK | X_OK) == 0)
    return kMachineFolder;
  return UserRecoveryFolder();
}

}  // namespace p25
