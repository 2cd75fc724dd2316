// The service history: a chain that shows edits, removals and swaps, torn lines that are skipped,
// writers that never tear or interleave each other's lines, and one record per update.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/HistoryFile.h"
#include "app/ServiceHistory.h"
#include "support/FolderFirmware.h"
#include "engine/EngineRig.h"
#include "platform/FileSystem.h"

namespace p25::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct TempFile {
  // The process id and a counter make each name unique, so the forked writers share one file while
  // other tests and other runs get their own.
  fs::path path = fs::temp_directory_path() / ("p25history-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(counter++) + ".jsonl");
  ~TempFile() {
    fs::remove(path);
    // Removes the head file written beside the history too, so no earlier head can affect a later
    // check.
    fs::remove(HistoryHeadPath(path.string()));
  }
  std::string Read() const {
    std::string text;
    ReadWholeFile(path.string(), text);
    return text;
  }
  static inline int counter = 0;
};

// Writes a plain record by default, because the key is empty. For n = 2 the esn is "00000002",
// which is the text the OneByteEdited case edits.
bool Append(const TempFile& file, int n, const HistoryKey& key = {}) {
  std::string line, reason;
  return AppendHistoryRecord(file.path.string(), {{"esn", "0000000" + std::to_string(n)}, {"n", n}}, key, line,
                             reason);
}

// Keeps only each line's text, so a case can edit, remove or reorder lines as plain strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const HistoryLine& line : SplitHistory(text)) lines.emplace_back(line.text);
  return lines;
}
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  // Every line gets a newline, including the last, so the joined text ends the way an appended
  // file does.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct ChainCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;
  size_t badLine;  // 0: the chain holds
  size_t notes = 0;
};
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class Chain : public ::testing::TestWithParam<ChainCase> {};

// Four records are written and then changed in memory only. The head beside the file still
// describes all four, so records cut from the end show up only in VerifyHistoryHead.
TEST_P(Chain, NamesTheFirstLineThatBreaksIt) {
  TempFile file;
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(Append(file, i));
  std::vector<std::string> lines = Lines(file.Read());
  GetParam().change(lines);
  HistoryCheck check = VerifyHistory(Join(lines), {});
  std::string head;
  const bool headFound = ReadWholeFile(HistoryHeadPath(file.path.string()), head);
  VerifyHistoryHead(Join(lines), headFound, head, {}, check);
  EXPECT_EQ(check.ok, GetParam().badLine == 0) << check.problem;
  EXPECT_EQ(check.badLine, GetParam().badLine) << check.problem;
  EXPECT_EQ(check.notes.size(), GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    History, Chain,
    ::testing::Values(
        ChainCase{"Intact", [](auto&) {}, 0},
        ChainCase{"OneByteEdited", [](auto& l) { l[1].replace(l[1].find("00000002"), 8, "00000009"); }, 2},
        ChainCase{"LastRecordEdited", [](auto& l) { l[3].replace(l[3].find("\"n\":4"), 5, "\"n\":5"); }, 4},
        ChainCase{"LastRecordMadeUnreadable", [](auto& l) { l[3].erase(0, 1); }, 4},
        ChainCase{"SpacingChanged", [](auto& l) { l[2].insert(1, " "); }, 3},
        ChainCase{"MiddleRemoved", [](auto& l) { l.erase(l.begin() + 1); }, 2},
        ChainCase{"FirstRemoved", [](auto& l) { l.erase(l.begin()); }, 1},
        ChainCase{"Swapped", [](auto& l) { std::swap(l[1], l[2]); }, 2},
        ChainCase{"LastTwoSwapped", [](auto& l) { std::swap(l[2], l[3]); }, 3},
        ChainCase{"Duplicated", [](auto& l) { l.insert(l.begin() + 2, l[1]); }, 3},
        ChainCase{"GarbageInserted", [](auto& l) { l.insert(l.begin() + 2, "{\"esn\":\"x\"}"); }, 3},
        // Only the head beside the file shows records cut from its end.
        ChainCase{"LastRemoved", [](auto& l) { l.pop_back(); }, 4},
        ChainCase{"LastTwoRemoved", [](auto& l) { l.resize(2); }, 3},
        // A writer stopped between its record and the head.
        ChainCase{"HeadLagsOneRecord",
                  [](auto& l) {
                    SealedLine last;
                    ASSERT_TRUE(ParseSealedLine(l.back(), last));
                    // Seals a fifth record that chains to the fourth one's hash without a key. The
                    // chain holds, and the head that still names record 4 produces one note
                    // instead of a failure.
                    l.push_back(SealRecord({{"n", 5}}, last.hash, {}));
                    l.back().pop_back();
                  },
                  0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(History, TornLastLineIsSkippedAndTheNextAppendStillChains) {
  TempFile file;
  for (int i = 1; i <= 2; ++i) ASSERT_TRUE(Append(file, i));
  const std::string whole = file.Read();
  // A power cut in the middle of the third record's write.
  AppendDurably(file.path.string(), Lines(whole)[1].substr(0, 40));
  HistoryCheck check = VerifyHistory(file.Read(), {});
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.records, 2u);
  ASSERT_EQ(check.notes.size(), 1u);
  EXPECT_EQ(check.notes[0], "line 3 is torn (an append cut short) and was skipped");

  ASSERT_TRUE(Append(file, 3));
  check = VerifyHistory(file.Read(), {});
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.records, 3u);
  EXPECT_EQ(check.notes.size(), 1u);
  std::vector<std::string> notes;
  EXPECT_EQ(ReadHistoryRecords(file.Read(), notes).back().first, 4u);
}

TEST(History, KeyedRecordsVerifyOnlyWithTheirKey) {
  TempFile file;
  const HistoryKey key{"shop secret"};
  ASSERT_TRUE(Append(file, 1));  // from before the shop took a key
  for (int i = 2; i <= 3; ++i) ASSERT_TRUE(Append(file, i, key));
  const std::string text = file.Read();
  EXPECT_TRUE(VerifyHistory(text, key).ok);
  EXPECT_EQ(VerifyHistory(text, key).notes.size(), 1u);
  EXPECT_EQ(VerifyHistory(text, {}).badLine, 2u);
  EXPECT_EQ(VerifyHistory(text, {"another secret"}).badLine, 2u);
  // A plain record after keyed ones is what a station without the key would write.
  ASSERT_TRUE(Append(file, 4));
  EXPECT_EQ(VerifyHistory(file.Read(), key).badLine, 4u);
}

TEST(History, TwoProcessesAppendingAtOnceLeaveEveryLineWholeAndChained) {
  TempFile file;
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      // With ok placed after &&, every append runs even after one fails.
      for (int i = 0; i < 200; ++i) ok = Append(file, i) && ok;
      ::_exit(ok ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const HistoryCheck check = VerifyHistory(file.Read(), {});
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.records, 400u);
  EXPECT_TRUE(check.notes.empty());
}

// Whole updates against the simulated radio, each leaving one record of what happened.
TEST(History, RecordsACompletedAndAFailedUpdate) {
  SmallFirmware firmware;
  TempFile file;
  ServiceHistory history({file.path.string(), "", "test", nullptr});
  for (const bool fails : {false, true}) {
    EngineRig rig(RadioOptions(), &firmware);
    history.Attach(rig.session);
    // A row that is no port: the update fails before anything reaches the radio.
    if (fails) rig.engine.Select({}, kDefaultBaudIndex);
    // This is asserted true on the failing pass too, so it reports that the run finished, not how
    // the update turned out.
    ASSERT_TRUE(rig.RunUpdate());
  }

  std::vector<std::string> notes;
  const auto records = ReadHistoryRecords(file.Read(), notes);
  ASSERT_EQ(records.size(), 2u);
  const json& done = records[0].second;
  EXPECT_EQ(done["result"], "completed");
  EXPECT_EQ(done["esn"], "1234ABCD");
  EXPECT_EQ(done["serial_start"], 12345);
  EXPECT_EQ(done["serial_end"], 12345);
  EXPECT_EQ(done["hw_features"], "0x00000001");
  EXPECT_EQ(done["images"].size(), 4u);
  for (const json& image : done["images"]) {
    EXPECT_EQ(image["signature"], "accepted");
    EXPECT_EQ(image["sha256"].get<std::string>().size(), 64u);
  }
  const json& failed = records[1].second;
  EXPECT_EQ(failed["result"], "failed");
  // The empty port selected for the failing pass leaves both the port and the starting serial as
  // JSON null.
  EXPECT_TRUE(failed["port"].is_null());
  EXPECT_EQ(failed["failed_step"], "Identify");
  EXPECT_TRUE(failed["serial_start"].is_null());
  EXPECT_FALSE(failed["error"].get<std::string>().empty());
  // The history's last record is exactly the file's second line.
  EXPECT_EQ(history.LastRecord() + "\n", Lines(file.Read())[1] + "\n");
  EXPECT_TRUE(VerifyHistory(file.Read(), {}).ok);
}

TEST(History, ThatCannotBeWrittenChangesNothingButOneNotice) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  std::vector<std::string> notices;
  // Writes to /dev/full fail on Linux, so every write of the history fails.
  ServiceHistory history({"/dev/full", "", "test", [&](const std::string& text) { notices.push_back(text); }});
  history.Attach(rig.session);
  ASSERT_TRUE(rig.RunUpdate());
  // A history that cannot be written does not change how the update ends.
  EXPECT_EQ(rig.session.Outcome(), UpdateOutcome::Completed);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("/dev/full could not be written"), std::string::npos) << notices[0];
  EXPECT_FALSE(history.LastWritten());
  // The record is still built and kept in memory when it cannot be written.
  EXPECT_EQ(json::parse(history.LastRecord())["result"], "completed");
}

}  // namespace
}  // namespace p25::testing
