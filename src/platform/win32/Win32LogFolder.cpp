/*
 * Names the per-user log folder and history file under LOCALAPPDATA. It also gives two file
 * operations that refuse to replace an existing file: creating a new file as a stdio stream, and
 * renaming. An unset or empty LOCALAPPDATA gives empty paths, which NoLogFolderReason explains.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/LogFolder.h"

namespace p25 {

std::string DefaultLogFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') return {};
  return std::string(local) + "\\p25update\\logs";
}

std::string DefaultHistoryFile() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') return {};
  return std::string(local) + "\\p25update\\history.jsonl";
}

const char* NoLogFolderReason() { return "LOCALAPPDATA names no folder for it"; }

std::FILE* CreateNewFile(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Maps the Windows error to errno so callers can test for EEXIST as after a C library open.
    // Every other error reads as ENOENT.
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                        : ENOENT;
    return nullptr;
  }
  // The descriptor takes ownership of the handle, and the FILE then owns the descriptor. On each
  // failure only the current owner is closed.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

// Without MOVEFILE_REPLACE_EXISTING a file of the new name stops the move.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

}  // namespace p25
