// The engine's arithmetic and bookkeeping: estimate texts, percentages, the recovery file's records
// and the dispatcher's handling of states that do not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iterator>

#include "EngineRig.h"
#include "support/EngineTestAccess.h"
#include "engine/RadioIdentity.h"
#include "engine/RecoveryFile.h"

namespace p25::testing {
namespace {

// Checks the engine's pieces in isolation from a full update. The time-remaining text is worked
// from bytes done and elapsed time, the bytes left are summed over the catalogue, recovery records
// round-trip and torn ones are skipped, and RadioIdentity gives advice and a restore plan. The
// dispatcher's tests build a rig on SmallFirmware, then use EngineTestAccess to force states the
// engine would not reach on its own. They tick once and read back the states, the virtual clock,
// the activity text and which readouts the host shows. The kEntries table lists what entering each
// state shows.
struct EstimateCase {
  int64_t elapsedSeconds;
  int64_t done;
  int64_t remaining;
  const char* text;
};

class Estimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimate, FormatsMinutesAndSecondsWithTheirSingularForms) {
  UpdateProgress progress;
  progress.familyBytesDone = GetParam().done;
  progress.familyBytesRemaining = GetParam().remaining;
  progress.bytesRemaining = GetParam().remaining;
  EXPECT_EQ(EstimateText(GetParam().elapsedSeconds, progress), GetParam().text);
}

// Each text fits remaining × elapsed ÷ done seconds, cut to whole seconds: 120000 × 10 ÷ 10000 =
// 120 gives "2 mins  0 sec", and 1000000 × 5000 ÷ 6000 = 833333 gives 13888 min 53 s. Min and sec
// stay singular for 0 and 1. The text is empty with nothing elapsed, and with 5000 bytes done
// (5001 already gives a text).
INSTANTIATE_TEST_SUITE_P(Engine, Estimate,
                         ::testing::Values(EstimateCase{10, 10000, 120000, "2 mins  0 sec"},
                                           EstimateCase{13, 10000, 50000, "1 min  5 secs"},
                                           EstimateCase{61, 10000, 10000, "1 min  1 sec"},
                                           EstimateCase{1, 10000, 0, "0 min  0 sec"},
                                           EstimateCase{10, 5000, 120000, ""},
                                           EstimateCase{0, 10000, 120000, ""},
                                           EstimateCase{10, 5001, 5001, "0 min  10 secs"},
                                           // Beyond what 32 bits hold: 5000 s elapsed on a slow line.
                                           EstimateCase{5000, 6000, 1000000, "13888 mins  53 secs"}));

TEST(Progress, FullSizeFamiliesSumToTheirTotals) {
  EngineRig rig;
  UpdateProgress progress = ComputeProgress(rig.catalogue, false);
  EXPECT_EQ(progress.bytesRemaining, 760500);
  EXPECT_EQ(progress.percent, 0);
  // The two totals differ with the flag, and done bytes start at 0 either way.
  progress = ComputeProgress(rig.catalogue, true);
  EXPECT_EQ(progress.bytesRemaining, 638876);
  EXPECT_EQ(progress.familyBytesDone, 0);
}

TEST(RecoveryRecord, ReadsBackExactlyWhatWasWrittenIncludingZero) {
  for (int32_t serial : {0, 1, 12345, -7, 2147483647}) {
    // The values include 0, a negative and the largest int32, so no value is kept as "nothing
    // recorded".
    EXPECT_EQ(FirstRecoveryRecord(FormatRecoveryRecord(serial)), serial);
  }
}

TEST(RecoveryRecord, FirstCompleteRecordWinsAndTornOnesAreSkipped) {
  const std::string first = FormatRecoveryRecord(12345);
  const std::string later = FormatRecoveryRecord(0);
  EXPECT_EQ(FirstRecoveryRecord(first + later), 12345);
  // A record cut short by a crash, with a later attempt's record appended after it.
  EXPECT_EQ(FirstRecoveryRecord(first.substr(0, 9) + later), 0);
  // A record without its last character counts as incomplete, and with no later record nothing is
  // found.
  EXPECT_EQ(FirstRecoveryRecord(first.substr(0, first.size() - 1)), std::nullopt);
  EXPECT_EQ(FirstRecoveryRecord(""), std::nullopt);
  std::string damaged = first;
  damaged[7] = '9';
  // A record with one character altered is skipped in favour of the next one, not read as a
  // different number.
  EXPECT_EQ(FirstRecoveryRecord(damaged + later), 0);
  EXPECT_EQ(FirstRecoveryRecord("P25SN 12345 ZZZZ\n"), std::nullopt);
  // Lines a Windows text editor ended with CR LF.
  std::string crlf = first;
  // A CR before the line's last character is accepted, so an edited file still yields its first
  // record.
  crlf.insert(crlf.size() - 1, "\r");
  EXPECT_EQ(FirstRecoveryRecord(crlf + later), 12345);
}

// The identity rules need no radio: each case hands them what the update did.
TEST(RadioIdentity, AdvisesFromWhatTheUpdateDidWithoutARadio) {
  using Mode = RadioCondition::Mode;
  const struct {
    RadioCondition condition;
    bool answered;
    const char* advice;  // its start
  } cases[] = {
      {{.portOpened = false}, false, "Nothing was sent to the radio."},
      {{.mode = Mode::Untouched, .portOpened = true}, true, "The radio was not changed."},
      {{.mode = Mode::Untouched, .portOpened = true}, false, "If an earlier update of this radio was stopped"},
      {{.mode = Mode::FlashCode, .flashCodeRate = 38400, .portOpened = true}, true,
       "The radio is running the FLASH code at 38400 baud"},
      {{.mode = Mode::Restarted, .erased = true, .portOpened = true}, true, "The radio restarted with its new firmware;"},
      {{.mode = Mode::BootLoader, .erased = true, .portOpened = true}, true, "Some images were erased"},
  };
  for (const auto& c : cases) {
    RadioIdentity identity;
    // Whether the radio ever answered splits the Untouched cases: the same condition gives
    // different advice.
    if (c.answered) identity.Answered();
    // rfind at position 0 is a prefix test: it returns 0 only when the advice starts with the
    // expected text.
    EXPECT_EQ(identity.FailureAdvice(c.condition, "").rfind(c.advice, 0), 0u) << identity.FailureAdvice(c.condition, "");
  }
}

TEST(RadioIdentity, RestoresTheFilesRecordElseTheSameRadiosNumberAndJudgesTheRadioAfterItsRestart) {
  const auto folder = std::filesystem::temp_directory_path() / ("p25identity-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  RadioIdentity identity;
  identity.SetRecoveryDirectory(folder.string());
  // The number read at the start, 4321, is what a torn file falls back to for the same ESN.
  identity.Started(4321, "ABCD");
  RestorePlan plan = identity.PlanRestore("ABCD");  // no file: nothing kept, nothing to restore
  EXPECT_FALSE(plan.number || plan.fileRead || plan.keepFile);
  ASSERT_TRUE(identity.SaveRecord("ABCD", 12345));
  EXPECT_EQ(identity.PlanRestore("ABCD").number, 12345);
  std::filesystem::resize_file(identity.RecoveryPath("ABCD"), 5);  // torn: the start's number of the same radio
  plan = identity.PlanRestore("ABCD");
  EXPECT_EQ(plan.number, 4321);
  EXPECT_TRUE(plan.keepFile);
  // The copy is still torn, and the fallback 4321 belongs to ABCD's start, so EF01 gets no number.
  std::filesystem::copy_file(identity.RecoveryPath("ABCD"), identity.RecoveryPath("EF01"));
  EXPECT_EQ(identity.PlanRestore("EF01").number, std::nullopt);  // another radio's ESN
  std::filesystem::remove_all(folder);

  SameRadioCheck silent(7);
  // No answer is neither a match nor evidence of another radio.
  EXPECT_FALSE(silent.Read(false, 0));
  EXPECT_FALSE(silent.OtherRadio());
  SameRadioCheck other(7);
  EXPECT_FALSE(other.Read(true, 8));
  EXPECT_TRUE(other.OtherRadio());
  // An answer with the expected number passes, even after an earlier mismatch.
  EXPECT_TRUE(other.Read(true, 7));
}

TEST(Dispatcher, StateThatNamesNothingFailsInTheSameTick) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  // One past the last enumerator names no state, so the dispatcher's lookup has nothing to run.
  EngineTestAccess::SetCurrentState(rig.engine, static_cast<UpdateState>(kLastUpdateState + 1));
  rig.engine.Tick();
  EXPECT_EQ(rig.engine.PreviousState(), UpdateState::Failed);
  EXPECT_EQ(rig.engine.CurrentState(), UpdateState::Finished);
  // The bogus state passes through Failed and rests in Finished within the one Tick, with this
  // error line.
  EXPECT_EQ(rig.ErrorLine(), "Error: Invalid next state detected");
}

TEST(Dispatcher, StateChangePausesThreeSecondsButStayingDoesNot) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  const uint64_t before = rig.clock.ElapsedMs();
  rig.engine.Tick();  // enters Start
  // Entering a new state costs 3000 ms of virtual time, and entering Start counts as a change.
  EXPECT_EQ(rig.clock.ElapsedMs() - before, 3000u);
  // With current and previous both Finished, the next Tick stays put and the clock does not move.
  EngineTestAccess::SetStates(rig.engine, UpdateState::Finished, UpdateState::Finished);
  const uint64_t resting = rig.clock.ElapsedMs();
  rig.engine.Tick();
  EXPECT_EQ(rig.clock.ElapsedMs(), resting);
}

// What entering each state puts on the activity line (nullptr: it keeps what was there) and which of
// the overall bar, the image bar, the time readout and the bytes readout it shows (upper case) or
// hides (lower case).
struct EntryCase {
  UpdateState state;
  const char* text;
  const char* readouts;
};

constexpr char kInit[] = "Initializing transfer";
constexpr char kEraseControl[] = "Erasing CONTROL code in radio";
constexpr char kEraseDsp[] = "Erasing DSP code in radio";
constexpr char kWriteDsp[] = "Downloading DSP code to radio";

using S = UpdateState;
// One entry per state, which the static_assert checks by count only. A single space blanks the
// activity line for Start.
const EntryCase kEntries[] = {
    {S::Start, " ", ""},
    {S::PrepareImages, kInit, ""},
    {S::Identify, kInit, ""},
    {S::SaveRecovery, kInit, ""},
    {S::CheckSerial, kInit, ""},
    {S::BootMode, "Instructing radio to enter FLASH mode", "OSB"},
    {S::DownloadFlash, "Downloading FLASH code to radio", ""},
    {S::SignFlash, nullptr, ""},
    {S::ExecuteFlash, "Instructing radio to execute FLASH code", ""},
    {S::SetBaudRate, "Sending baud rate to radio", "T"},
    {S::CheckCompatibility, "Checking target for compatibility", ""},
    {S::EraseControlA, kEraseControl, ""},
    {S::EraseControlB, kEraseControl, ""},
    {S::EraseControl, kEraseControl, ""},
    {S::WriteControlA, "Downloading CONTROL code block 1 to radio", ""},
    {S::SignControlA, nullptr, ""},
    {S::WriteControlB, "Downloading CONTROL code block 2 to radio", ""},
    {S::SignControlB, nullptr, ""},
    {S::WriteControl, "Downloading CONTROL code to radio", ""},
    {S::SignControl, nullptr, ""},
    {S::EraseDsp, kEraseDsp, ""},
    {S::EraseDsp501, kEraseDsp, ""},
    {S::WriteDsp, kWriteDsp, ""},
    {S::SignDsp, nullptr, ""},
    {S::WriteDsp501, kWriteDsp, ""},
    {S::SignDsp501, nullptr, ""},
    {S::RebootRadio, "Instructing radio to reboot", ""},
    {S::AwaitRestart, "Completing Update", "s"},
    {S::RestoreSerial, nullptr, ""},
    {S::Complete, nullptr, ""},
    {S::Failed, nullptr, "st"},  // the error line takes their place
    {S::Finished, nullptr, ""},
};

TEST(Dispatcher, EveryStateEntersWithItsActivityTextAndReadouts) {
  static_assert(std::size(kEntries) == kLastUpdateState - kFirstUpdateState + 1);
  const std::pair<char, int> readouts[] = {
      {'O', kIdOverallProgress}, {'S', kIdStepProgress}, {'T', kIdTimeValue}, {'B', kIdBytesValue}};
  // All four readouts are set together, so the test starts from everything shown or everything
  // hidden.
  const auto show = [](UpdateView& view, bool shown) {
    view.overallShown = view.stepShown = view.timeShown = view.bytesShown = shown;
  };
  for (const EntryCase& entry : kEntries) {
    SCOPED_TRACE(UpdateStateName(entry.state));
    for (bool shownBefore : {false, true}) {
      SmallFirmware firmware;
      EngineRig rig(RadioOptions(), &firmware);
      rig.engine.OnUpdateClicked();
      show(EngineTestAccess::View(rig.engine), shownBefore);
      // A marker text lets the test tell a state that keeps the old text from one that writes its
      // own.
      EngineTestAccess::View(rig.engine).ActivityText = "(before)";
      rig.host.activities.clear();
      // The next Tick enters entry.state fresh, whatever the update had reached.
      EngineTestAccess::SetStates(rig.engine, entry.state, static_cast<S>(0));
      rig.engine.Tick();
      ASSERT_FALSE(rig.host.activities.empty());
      EXPECT_EQ(rig.host.activities.front(), entry.text != nullptr ? entry.text : "(before)");
      std::string changed, expected;
      for (auto [letter, id] : readouts)
        if (rig.host.Visible(id) != shownBefore) changed += shownBefore ? static_cast<char>(letter | 0x20) : letter;
      for (const char* c = entry.readouts; *c != 0; ++c)
        if ((std::islower(*c) != 0) == shownBefore) expected += *c;
      EXPECT_EQ(changed, expected) << (shownBefore ? "hidden" : "shown");
    }
  }
}

TEST(Dispatcher, WatchdogOutsideTheRebootWaitIsIgnored) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  rig.engine.Tick();
  // After one Tick the engine sits in PrepareImages; a watchdog expiry there changes neither the
  // state nor the error detail.
  rig.engine.OnTimer(kRebootWatchdogTimer);
  EXPECT_EQ(rig.engine.CurrentState(), UpdateState::PrepareImages);
  EXPECT_EQ(rig.engine.ErrorDetailText(), "");
}

}  // namespace
}  // namespace p25::testing
