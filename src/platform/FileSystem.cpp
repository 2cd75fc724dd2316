// The parts of the file seam that the standard library serves on every system.
#include "platform/FileSystem.h"

#include <cstdio>
#include <filesystem>

namespace p25 {

bool ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool FileMayExist(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return status.type() != std::filesystem::file_type::not_found;
}

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool ReplaceDurably(const std::string& path, const std::string& bytes, uint32_t* systemError) {
  // Written whole under another name first, then renamed over the file in one step.
  const std::string fresh = path + ".new";
  std::remove(fresh.c_str());
  if (!AppendDurably(fresh, bytes, systemError)) {
    std::remove(fresh.c_str());
    return false;
  }
  std::error_code error;
  std::filesystem::rename(fresh, path, error);
  if (error) {
    if (systemError != nullptr) *systemError = static_cast<uint32_t>(error.value());
    std::remove(fresh.c_str());
    return false;
  }
  // Appending nothing forces the folder's new entry to the disk.
  return AppendDurably(path, std::string(), systemError);
}

}  // namespace p25
