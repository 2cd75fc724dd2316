/*
 * Writes a byte string to a file so that it is flushed to the disk before the call returns, either
 * by appending it or by replacing the whole content. The first Windows error code goes to an
 * optional out-parameter. Both functions open with OPEN_ALWAYS, so a missing file is created.
 */
#include <windows.h>

#include <algorithm>

#include "platform/FileSystem.h"

namespace p25 {

bool AppendDurably(const std::string& path, const std::string& bytes, uint32_t* systemError) {
  uint32_t scratch = 0;
  // A null systemError still gets a target: scratch takes the code, so the rest of the function
  // writes through one reference.
  uint32_t& error = systemError != nullptr ? *systemError : scratch;
  error = 0;
  // The first failure is the one worth reporting.
  const auto failed = [&error]() {
    const DWORD code = GetLastError();
    // A zero last-error, as when WriteFile succeeds but writes 0 bytes, is reported as
    // ERROR_WRITE_FAULT, so a failure never reads as code 0.
    if (error == 0) error = code != 0 ? code : ERROR_WRITE_FAULT;
    return false;
  };
  const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed();
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    // Writes go in pieces of at most 1u << 20 = 1048576 bytes, so a 3 MiB string takes three
    // calls. A partial write only advances done.
    const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) ok = failed();
    done += written;
  }
  // The record may be the only copy of a serial number: it must be on the disk before flashing.
  if (ok && !FlushFileBuffers(file)) ok = failed();
  // Close runs even after a failed write or flush, so the handle is released. failed() keeps the
  // earlier code.
  if (!CloseHandle(file)) ok = failed();
  return ok;
}

bool OverwriteDurably(const std::string& path, const std::string& bytes, uint32_t* systemError) {
  uint32_t scratch = 0;
  uint32_t& error = systemError != nullptr ? *systemError : scratch;
  error = 0;
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  DWORD written = 0;
  // OPEN_ALWAYS keeps the old content, so SetEndOfFile cuts whatever lies past the new bytes: 10
  // bytes written over a 100-byte file leave 10.
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && SetEndOfFile(file) && FlushFileBuffers(file);
  if (!ok) error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
  CloseHandle(file);
  return ok;
}

}  // namespace p25
