/*
 * Builds the texts that explain how an update ended: the system's reason for a port failure,
 * advice when nothing answered, and why the program rather than a person declined to go on. It
 * also keeps one text between starts, in a file beside the logs folder. KeepUnfinishedUpdate
 * writes that file after making its folder, and TakeUnfinishedUpdate reads it once and deletes it.
 * Both find the file through UnfinishedUpdateFile, so when no logs folder is known, nothing is
 * kept or taken.
 */
#include "app/Explanation.h"

#include <filesystem>

#include "link/LinkStatus.h"
#include "platform/FileSystem.h"
#include "platform/LogFolder.h"
#include "platform/PortAdvice.h"
#include "platform/SerialDevice.h"

namespace p25 {

namespace {

// A kept text longer than this was not written by us: it is cut, never shown whole.
constexpr size_t kUnfinishedTextLimit = 4096;

}  // namespace

std::string PortReason(const LinkStatus& status, bool deviceLost, const std::string& device) {
  uint32_t code = 0;
  uint32_t system = 0;
  status.LastError(&code, &system);
  // Empty unless the system gave a code and either opening or configuring the port failed or the
  // device went away. A lost device is explained whatever the link's own code is, as long as the
  // system code is nonzero.
  if (system == 0 || (code != kErrorPortOpen && code != kErrorPortConfiguration && !deviceLost)) return {};
  const std::string reason = SystemErrorText(system);
  if (deviceLost)
    return reason + ": the port's device went away (cable or USB adapter unplugged, or the radio's side of the line "
                    "closed); reconnect it and update the radio again";
  // Otherwise the advice depends on the system code and the device that was opened.
  return reason + PortRefusalAdvice(system, device);
}

std::string NoAnswerAdvice(const std::string& port, bool heard) {
  std::string text = heard ? "Something answered on " + port + ", but not as a radio does: check that this is the "
                                                                "radio's port and that the radio is set to 9600 baud"
                           : "Nothing answered on " + port + ": check that the radio is switched on, that its "
                                                             "cable is connected to it and to this port, and that "
                                                             "the radio is set to 9600 baud";
  // This sentence is appended in both cases, whether or not something answered.
  return text + ". A radio left in its boot loader by an earlier update does not answer either: only for such a "
                "radio go on.";
}

std::string AnsweredForYouReason(const std::string& port, bool radioAnswered, const std::string& answeredBy) {
  std::string text = radioAnswered ? std::string("the radio reported no serial number")
                                   : "no radio answered on " + port;
  // answeredBy is put in as given, so the caller supplies a whole clause.
  return text + ", and " + answeredBy + ": no person stopped the update";
}

std::string UnfinishedUpdateFile() {
  const std::string logs = DefaultLogFolder();
  if (logs.empty()) return {};
  // Beside the logs folder, in the program's own state folder.
  return (std::filesystem::path(logs).parent_path() / "unfinished-update.txt").string();
}

bool KeepUnfinishedUpdate(const std::string& text) {
  const std::string file = UnfinishedUpdateFile();
  std::string ignored;
  // MakeFolder's error text is dropped; a folder that cannot be made only gives false.
  if (file.empty() || !MakeFolder(std::filesystem::path(file).parent_path().string(), ignored)) return false;
  return ReplaceDurably(file, text);
}

std::string TakeUnfinishedUpdate() {
  const std::string file = UnfinishedUpdateFile();
  std::string text;
  if (file.empty() || !ReadWholeFile(file, text)) return {};
  // Removed only after a successful read, so the same text is not offered at two starts.
  RemoveFile(file);
  if (text.size() > kUnfinishedTextLimit) text.resize(kUnfinishedTextLimit);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace p25
