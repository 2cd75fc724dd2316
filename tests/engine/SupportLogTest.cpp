// The support log of whole updates against the simulated radio: what support needs to know is in it,
// the trace holds the very frames the radio saw, and a log that cannot be written changes nothing
// but one notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "EngineRig.h"
#include "app/LogWriter.h"
#include "app/SupportLog.h"
#include "engine/RecoveryFile.h"
#include "platform/FileSystem.h"
#include "platform/LogFolder.h"
#include "protocol/MessageText.h"

namespace p25::testing {
namespace {

// Prefix handed to LineTap's Lose and PullAfter below; a write matches when its first three bytes
// equal these, and the cases' expected lines name WriteFlash.
const std::vector<uint8_t> kWriteFlash = {0xDB, 0x18, 0x11};

// Runs a whole update with the log on; the log's text, or empty when there is none.
std::string LoggedUpdate(EngineRig& rig, SupportLogOptions options = {}, std::string* path = nullptr) {
  // The default folder is filled in only when the caller named neither a file nor a folder, so the
  // unwritable cases keep the place they chose.
  if (options.file.empty() && options.folder.empty()) options.folder = (rig.folder / "logs").string();
  // Any notice the caller set is replaced, so notices always reach rig.host, where tests count
  // them.
  options.notice = [&rig](const std::string& text) { rig.host.ShowMessage(text); };
  SupportLog log(rig.clock, options);
  log.Attach(rig.link, rig.engine);
  EXPECT_TRUE(rig.RunUpdate());
  // The path is read only after Close, because the file name can still grow during the update; the
  // cases expect it to end in the radio's ESN.
  log.Close();
  if (path != nullptr) *path = log.Path();
  std::string text;
  // A failed log yields "" without reading, and the result of ReadWholeFile is ignored, so an
  // absent file also gives "".
  if (!log.Failed()) ReadWholeFile(log.Path(), text);
  return text;
}

// One update scenario: radio changes the options before the rig is built, line acts on the built
// rig (its tap or recovery folders) before the update runs, and lines are substrings that must all
// appear.
struct LogCase {
  const char* name;
  std::function<void(SimulatedRadio::Options&)> radio;
  std::function<void(EngineRig&)> line;
  std::vector<std::string> lines;  // each found in the log
};

// Makes gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class SupportLogOf : public ::testing::TestWithParam<LogCase> {};

// Each case checks the lines every update logs, then its own, and expects no notice, since the log
// can be written.
TEST_P(SupportLogOf, HoldsIdentityStatesRequestsAndOutcome) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  if (GetParam().radio) GetParam().radio(options);
  EngineRig rig(options, &firmware);
  if (GetParam().line) GetParam().line(rig);
  std::string path;
  const std::string log = LoggedUpdate(rig, {}, &path);
  EXPECT_TRUE(path.ends_with("-1234ABCD.log")) << path;
  // Started must be a local time with milliseconds and a UTC offset, on a line of its own.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\nStarted    \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\n)")));
  for (const std::string& line : {std::string("Port       COM1 (device \\\\.\\COM1)"), std::string("Rate       38400 chosen"),
                                  std::string("ReadSerialNumber Query: ok, serial number 12345"),
                                  std::string("ReadEsn Query: ok, ESN 1234ABCD"), std::string("state BootMode"),
                                  "recovery file " + rig.engine.RecoveryPath() + ": record of serial number 12345 appended"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  for (const std::string& line : GetParam().lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(rig.host.notices, std::vector<std::string>{});
}

// In BlockSentAgain, four WriteFlash frames pass and the next six are lost, which fits two tries
// of three sends each, so the expected ok comes on retry 2; in PulledCable the fifth WriteFlash
// frame is lost and the device is then gone for good.
INSTANTIATE_TEST_SUITE_P(
    Engine, SupportLogOf,
    ::testing::Values(
        LogCase{"Completed503", nullptr, nullptr,
                {"HW features 0x00000001, family 503+", "      0  state Start\n", "state SignDsp",
                 "WriteFlash Command 0x10000 246 bytes: ok (", "serial number 12345 written back into the radio",
                 "removed: the radio holds its serial number again", "\nOutcome    completed after ",
                 "Radio      serial number 12345, ESN 1234ABCD, HW features 0x00000001, family 503+"}},
        LogCase{"Completed501", [](auto& o) { o.hwFeatures = 2; }, nullptr,
                {"HW features 0x00000002, family 501", "state WriteDsp501", "\nOutcome    completed after "}},
        LogCase{"RateFallback", [](auto& o) { o.faults.refusedRates = {38400}; }, nullptr,
                {"ChangeBaudRate Command 38400: failed, link error 5: Negative confirmation received from radio",
                 "ChangeBaudRate Command 19200: ok", "open \\\\.\\COM1 at 19200 baud: ok",
                 "Rates      chosen 38400, at the end 19200; asked the radio for 38400 (refused), 19200 (accepted)"}},
        LogCase{"RefusedSignature", [](auto& o) { o.faults.refuseSignatures = 10; }, nullptr,
                {"SendSignature Command: failed, link error 5: Negative confirmation received from radio, retry 9 (",
                 "\nOutcome    failed in SignFlash after ", "Flash Image Authentication Failure", " is kept\n",
                 "Radio now  The radio is in its boot loader"}},
        LogCase{"BlockSentAgain", nullptr, [](EngineRig& rig) { rig.tap->Lose(kWriteFlash, 6, 4); },
                {"failed, link error 3: Failed to receive frame from radio, sent 3 times (", ": ok, retry 2 ("}},
        // A record an earlier version kept elsewhere is moved in and wins over the number read now.
        LogCase{"EarlierRecord", nullptr,
                [](EngineRig& rig) {
                  std::filesystem::create_directories(rig.folder / "old");
                  // One file named by the ESN holds two records; the expected line says 777, the
                  // later one, is written back over the 12345 read from the radio.
                  std::ofstream(rig.folder / "old" / "1234ABCD") << FormatRecoveryRecord(0) + FormatRecoveryRecord(777);
                  // Records now go to new, and old is named as a folder to move earlier records
                  // from.
                  rig.engine.SetRecoveryDirectory((rig.folder / "new").string(), {(rig.folder / "old").string()});
                },
                {"records moved here from ", "serial number 777 written back into the radio; the radio reported "
                                             "serial number 12345 at this update's start"}},
        LogCase{"PulledCable", nullptr, [](EngineRig& rig) { rig.tap->PullAfter(kWriteFlash, 5, rig.clock); },
                {"system code 5: " + SystemErrorText(LineTap::kGone), "\nOutcome    failed in WriteControlB after ",
                 "Reason: " + SystemErrorText(LineTap::kGone) + ": the port's device went away"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SupportLog, TraceHoldsTheFramesTheRadioSawDecoded) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  std::vector<std::string> heard;
  rig.radio.SetObserver([&heard](const SimulatedRadio::TraceEvent& e) {
    // Only frames sent to the radio that begin with the start byte are kept, as hex followed by
    // the radio's own decoding.
    if (!e.fromRadio && !e.bytes.empty() && e.bytes[0] == kStartByte)
      heard.push_back(HexBytes(e.bytes) + "  " + (e.text == "ack" ? "ack" : e.text));
  });
  SupportLogOptions options;
  options.trace = true;
  std::istringstream log(LoggedUpdate(rig, options));
  // From each outgoing trace line (one holding " -> "), the text from the first "DB " after the
  // arrow is kept, dropping the two spaces before it, to match the observer's hex-plus-text form.
  std::vector<std::string> traced;
  for (std::string line; std::getline(log, line);)
    if (const size_t at = line.find(" -> "); at != std::string::npos && line.find("  DB ", at) != std::string::npos)
      traced.push_back(line.substr(line.find("  DB ", at) + 2));
  // A lower bound keeps the equality below from passing on two empty lists.
  EXPECT_GT(heard.size(), 50u);
  // The same frames in the same order, so the trace neither drops, adds nor reorders what the
  // radio received.
  EXPECT_EQ(traced, heard);
}

TEST(SupportLog, OldestLogsBeyondFiftyGoAndOtherFilesStay) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  const auto folder = rig.folder / "logs";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 55; ++i) {
    const auto old = folder / ("20200101T0000" + std::to_string(10 + i) + ".log");
    std::ofstream(old) << "old";
    // File i is dated 100 - i hours back, so write-time order follows name order: 000010 is the
    // oldest at 100 hours and 000064 the newest at 46.
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(100 - i));
  }
  // A file that is not an update log must survive pruning; IsUpdateLogName leaves it out of the
  // count.
  std::ofstream(folder / "notes.txt") << "mine";
  LoggedUpdate(rig);
  int logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) logs += IsUpdateLogName(entry.path().filename().string());
  EXPECT_EQ(logs, 50);
  EXPECT_FALSE(std::filesystem::exists(folder / "20200101T000010.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "20200101T000064.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

TEST(SupportLog, UpdatesStartedTogetherKeepFilesOfTheirOwn) {
  EngineRig rig;
  const std::string folder = (rig.folder / "logs").string();
  // Both writers share a folder and a time stamp, and below they add the same ESN, so only the
  // writer itself can keep their names apart.
  LogWriter first(folder, "20240501T102345", 0), second(folder, "20240501T102345", 0);
  first.Append("first");
  second.Append("second");
  first.AddToName("1234ABCD");
  second.AddToName("1234ABCD");
  // The files are read only after both Join calls.
  first.Join();
  second.Join();
  std::string a, b;
  ASSERT_TRUE(ReadWholeFile(first.Path(), a) && ReadWholeFile(second.Path(), b));
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_EQ(a, "first");
  EXPECT_EQ(b, "second");
}

// Where the log cannot go: a folder that cannot be made, and a disk that is full.
class UnwritableLog : public ::testing::TestWithParam<const char*> {};

// A run without a log is the baseline; the run whose log cannot be written must match it in
// states, error line, activity text, requests sent and simulated time, and differ only by one
// notice.
TEST_P(UnwritableLog, ChangesNothingButOneNotice) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  // Three refused signatures give both runs refusals and retries to compare.
  options.faults.refuseSignatures = 3;
  EngineRig plain(options, &firmware);
  ASSERT_TRUE(plain.RunUpdate());
  EngineRig logged(options, &firmware);
  // A regular file named "file" makes any folder below it impossible to create.
  std::ofstream(logged.folder / "file") << "not a folder";
  SupportLogOptions log;
  log.trace = true;
  // The folder case puts logs under that file; otherwise the parameter is the log file itself,
  // where /dev/full fails every write as a full disk does.
  if (std::string(GetParam()) == "folder") log.folder = (logged.folder / "file" / "logs").string();
  else log.file = GetParam();
  LoggedUpdate(logged, log);
  EXPECT_EQ(logged.states, plain.states);
  EXPECT_EQ(logged.ErrorLine(), plain.ErrorLine());
  EXPECT_EQ(logged.engine.View().ActivityText, plain.engine.View().ActivityText);
  EXPECT_EQ(logged.radio.Stats().requests, plain.radio.Stats().requests);
  EXPECT_EQ(logged.clock.ElapsedMicros(), plain.clock.ElapsedMicros());
  ASSERT_EQ(logged.host.notices.size(), plain.host.notices.size() + 1);
  EXPECT_NE(logged.host.notices.back().find("The support log could not be written ("), std::string::npos);
}

#ifdef _WIN32
// /dev/full exists only on Unix-like systems, so on Windows only the folder case runs.
INSTANTIATE_TEST_SUITE_P(Engine, UnwritableLog, ::testing::Values("folder"));
#else
INSTANTIATE_TEST_SUITE_P(Engine, UnwritableLog, ::testing::Values("folder", "/dev/full"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Folder" : "DiskFull"); });
#endif

}  // namespace
}  // namespace p25::testing
