/*
 * Picks the folder for recovery files. A non-empty P25UPDATE_RECOVERY_DIR wins, used as given.
 * Next comes the machine-wide folder under ProgramData, if this user can create a file in it.
 * Otherwise a folder under LOCALAPPDATA is used, or an empty string when that variable is unset.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/RecoveryFolder.h"

namespace p25 {

namespace {
// Whether this user may create files in the folder: the ACL decides, so try it.
bool MayCreateFilesIn(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  // The process id keeps two running instances from colliding on the probe name, since CREATE_NEW
  // fails on an existing file.
  const std::string probe = folder + "\\.p25update-probe-" + std::to_string(GetCurrentProcessId());
  const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
}  // namespace

std::string UserRecoveryFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') return {};
  return std::string(local) + "\\p25update\\recovery";
}

std::string DefaultRecoveryFolder() {
  if (const char* chosen = std::getenv("P25UPDATE_RECOVERY_DIR"); chosen != nullptr && chosen[0] != '\0')
    return chosen;
  // The installer makes it, writable by every user.
  if (const char* data = std::getenv("ProgramData"); data != nullptr && data[0] != '\0') {
    const std::string machine = std::string(data) + "\\p25update";
    // The folder is not created here: if it is missing or not writable, the per-user folder is
    // used instead.
    if (MayCreateFilesIn(machine)) return machine;
  }
  return UserRecoveryFolder();
}

}  // namespace p25
