/*
 * A writer thread owns the file: Append, Flush, AddToName and Finish only change state under
 * mutex_ and signal wake_, and Run swaps the pending text out, writes it with the lock released,
 * then applies any rename asked for. The thread opens the file itself, so making the folder,
 * avoiding taken names and pruning all happen off the caller's thread. An error opening, writing
 * or closing closes the file and marks the writer failed; from then on Append discards everything.
 * Join must run before the object goes; the destructor does it.
 */
#include "app/LogWriter.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/CurrentDirectory.h"
#include "platform/LogFolder.h"

namespace p25 {

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// How many names Open and Rename try: name, then name-2 up to name-100 for Open; name-tag, then
// name-tag-2 up to name-tag-100 for Rename.
constexpr int kNameTries = 100;

}  // namespace

LogWriter::LogWriter(std::string folder, std::string name, size_t keep)
    : folder_(std::move(folder)), name_(std::move(name)), keep_(keep) {
  // The plain name first; Open may move filePath_ to a numbered one before anything is written.
  filePath_ = folder_ + PathSeparator() + name_ + ".log";
  // Started last, in the body, so every member Run reads is already set.
  Start();
}

LogWriter::LogWriter(std::string file) : filePath_(std::move(file)) { Start(); }

void LogWriter::Start() {
  // path_ is the copy Path() reads from other threads under the lock; filePath_ belongs to the
  // writer thread.
  path_ = filePath_;
  thread_ = std::thread([this] { Run(); });
}

LogWriter::~LogWriter() { Join(); }

void LogWriter::Append(std::string_view text) {
  // Once failed, text is discarded without taking the lock.
  if (Failed()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Memory is capped at kMaxPending (8 MiB): text that would pass it is dropped whole and only its
  // size counted, for Run to report in the file.
  if (pending_.size() + text.size() > kMaxPending) {
    dropped_ += text.size();
    return;
  }
  // Notifies only when this append crosses kWakeAt (64 KiB), not on every append; Run's one-second
  // timeout collects smaller amounts.
  const bool wasBelow = pending_.size() < kWakeAt;
  pending_.append(text);
  if (wasBelow && pending_.size() >= kWakeAt) wake_.notify_one();
}

void LogWriter::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  flush_ = true;
  wake_.notify_one();
}

void LogWriter::AddToName(std::string tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  tag_ = std::move(tag);
  wake_.notify_one();
}

void LogWriter::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  finishing_ = true;
  wake_.notify_one();
}

void LogWriter::Join() {
  Finish();
  if (thread_.joinable()) thread_.join();
}

std::string LogWriter::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::string LogWriter::Path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void LogWriter::SetPath(const std::string& path) {
  // Only the writer thread calls this, so filePath_ needs no lock; path_ does.
  filePath_ = path;
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = path;
}

void LogWriter::Fail(const std::string& reason) {
  // The first reason is kept; pending text is freed because nothing will be written again.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  failure_ = filePath_ + ": " + reason;
  pending_.clear();
  pending_.shrink_to_fit();
  failed_ = true;
}

void LogWriter::Open() {
  if (folder_.empty()) {
    // A single given file is created or emptied ("wb"), with no numbering and no pruning.
    file_ = std::fopen(filePath_.c_str(), "wb");
    if (file_ == nullptr) Fail(ErrnoText(errno));
    return;
  }
  std::string reason;
  if (!MakeFolder(folder_, reason)) {
    Fail(reason);
    return;
  }
  // Only a name no other file has: updates started in the same second each get their own.
  for (int n = 1; n <= kNameTries && file_ == nullptr; ++n) {
    const std::string name = n == 1 ? name_ : name_ + "-" + std::to_string(n);
    const std::string path = folder_ + PathSeparator() + name + ".log";
    file_ = CreateNewFile(path);
    if (file_ != nullptr) {
      name_ = name;
      SetPath(path);
    } else if (errno != EEXIST || n == kNameTries) {
      Fail(ErrnoText(errno));
      return;
    }
  }
  // Pruned only once this update's file exists.
  if (keep_ > 0) PruneLogFolder(folder_, keep_);
}

void LogWriter::Write(const std::string& text) {
  if (file_ == nullptr || text.empty()) return;
  // fflush reports a full disk that fwrite may still have buffered.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
    Fail(ErrnoText(errno));
}

void LogWriter::Rename(const std::string& tag) {
  if (file_ == nullptr || folder_.empty()) return;
  // Closed first: Windows renames no open file.
  std::fclose(file_);
  file_ = nullptr;
  // Stops at the first name the rename gets; if none works filePath_ is unchanged.
  for (int n = 1; n <= kNameTries; ++n) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely about "-" + std::string.
    std::string name = name_ + "-" + tag;
    if (n > 1) name.append("-").append(std::to_string(n));
    const std::string path = folder_ + PathSeparator() + name + ".log";
    if (RenameNoReplace(filePath_, path)) {
      name_ = name;
      SetPath(path);
      break;
    }
  }
  // A name that cannot be had keeps the old one.
  file_ = std::fopen(filePath_.c_str(), "ab");
  if (file_ == nullptr) Fail(ErrnoText(errno));
}

void LogWriter::Run() {
  // Open runs on this thread before the first wait; text appended meanwhile just collects in
  // pending_.
  Open();
  std::string batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A crash loses at most the last second.
    wake_.wait_for(lock, std::chrono::seconds(1), [this] {
      return flush_ || finishing_ || !tag_.empty() || pending_.size() >= kWakeAt;
    });
    // Everything asked for is taken in one locked pass, then written with the lock released, so
    // Append never waits for the disk.
    batch.swap(pending_);
    const size_t dropped = dropped_;
    const std::string tag = std::move(tag_);
    tag_.clear();
    dropped_ = 0;
    flush_ = false;
    // Read in the same pass as pending_, so text appended before Finish is in this batch or a
    // later one.
    const bool last = finishing_;
    lock.unlock();
    Write(batch);
    batch.clear();
    if (dropped > 0) {
      // Formatted rather than concatenated: GCC 12 at -O3 warns falsely about "[" + std::string.
      char note[96];
      std::snprintf(note, sizeof note, "[%zu bytes of log dropped: the disk did not keep up]\n", dropped);
      Write(note);
    }
    if (!tag.empty()) Rename(tag);
    lock.lock();
    // Ends only when finishing and nothing new arrived during the write; otherwise it loops and
    // writes that too.
    if (last && pending_.empty()) break;
  }
  lock.unlock();
  // file_ is cleared before fclose so Fail, on a close error, does not close it a second time.
  std::FILE* const file = file_;
  file_ = nullptr;
  if (file != nullptr && std::fclose(file) != 0) Fail(ErrnoText(errno));
}

}  // namespace p25
