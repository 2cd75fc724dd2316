// Every way an update can fail ends in Failed with its own error line and one beep, and leaves the
// radio's serial number recoverable.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

#include "EngineRig.h"
#include "engine/RecoveryFile.h"
#include "platform/StopSignal.h"
#include "support/Wire.h"

namespace p25::testing {
namespace {

using S = UpdateState;

// Drives whole updates on SmallFirmware through EngineRig and breaks them in one way each. The tap
// loses or cuts off frames, the simulated radio's fault options take effect, the firmware drops or
// spoils resources, or the recovery folder cannot be written. Tests then check the error line, the
// final host display, the radio's counters and whether the recovery file survives. Several tests
// pump timers until a chosen state is reached before injecting a fault, so the fault lands at that
// point of the update. The frame prefixes below are matched against the start of each frame the
// tap sees.
const std::vector<uint8_t> kEnterBootMode = {0xDB, 0x14, 0x14};
const std::vector<uint8_t> kReadHwFeatures = {0xDB, 0x11, 0x15, 0x01, 0x05};
const std::vector<uint8_t> kReadEsn = {0xDB, 0x11, 0x15, 0x01, 0x04};
const std::vector<uint8_t> kWriteFlash = {0xDB, 0x18, 0x11};
const std::vector<uint8_t> kSetSerialNumber = {0xDB, 0x1D, 0x11};
const std::vector<uint8_t> kChangeBaudRate = {0xDB, 0x1A, 0x11};
const std::vector<uint8_t> kReadSerialNumber = {0xDB, 0x1D, 0x15};
const std::vector<uint8_t> kReboot = {0xDB, 0x19, 0x14};
const std::vector<uint8_t> kEraseFlash = {0xDB, 0x17};
const std::vector<uint8_t> kDownloadBootCode = {0xDB, 0x15};

// The state whose handler failed the update.
S FailedIn(const EngineRig& rig) { return rig.states.size() > 1 ? rig.states[rig.states.size() - 2] : S::Start; }

bool Visited(const EngineRig& rig, S state) {
  return std::find(rig.states.begin(), rig.states.end(), state) != rig.states.end();
}

// The settled display after any failure: exactly one beep, the link closed, no please-wait window,
// the button not turned to OK, the error line shown and the step bar and time readout hidden.
void ExpectFailedWith(EngineRig& rig, const std::string& line) {
  EXPECT_EQ(rig.ErrorLine(), line);
  EXPECT_EQ(rig.host.beeps, 1);
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_FALSE(rig.host.pleaseWaitOpen);
  EXPECT_NE(rig.host.Text(kIdUpdateButton), "&OK");
  EXPECT_TRUE(rig.host.Visible(kIdErrorLine));
  EXPECT_FALSE(rig.host.Visible(kIdStepProgress));
  EXPECT_FALSE(rig.host.Visible(kIdTimeValue));
}

struct SelectionCase {
  int port;
  int baud;
  const char* line;
};

class InvalidSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(InvalidSelection, FailsBeforeThePortIsOpened) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // Replaces the rig's COM1 selection; port 10 is one past the ten-entry table, and -1 is before
  // it.
  rig.engine.Select(EngineRig::Ports().At(GetParam().port), GetParam().baud);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, GetParam().line);
  // An empty device name shows the simulated line was never opened.
  EXPECT_TRUE(rig.line->DeviceName().empty());
  // A failure before boot mode never shows the progress display.
  EXPECT_FALSE(rig.host.Visible(kIdOverallProgress));
  EXPECT_FALSE(rig.host.Visible(kIdBytesValue));
  EXPECT_FALSE(rig.host.Visible(kIdPicture));
}

INSTANTIATE_TEST_SUITE_P(Engine, InvalidSelection,
                         ::testing::Values(SelectionCase{10, 2, "Error: Invalid communications port name"},
                                           SelectionCase{-1, 2, "Error: Invalid communications port name"},
                                           SelectionCase{0, 3, "Error: Invalid baud rate selected"},
                                           SelectionCase{0, -1, "Error: Invalid baud rate selected"}));

TEST(FailurePath, PortThatWillNotOpenShowsTheLinkError) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.line->SetOpenFails(true);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Failed to open communications port");
  // No power-cycle advice: no radio was reached.
  EXPECT_EQ(rig.engine.FailureAdvice(), "Nothing was sent to the radio.");
}

TEST(FailurePath, NoSerialNumberAnsweredNoStopsAndKeepsTheRecord) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.serialNumber = 0;
  EngineRig rig(options, &firmware);
  // The one queued answer is No, so the serial-number question can be asked only once without
  // running out of answers.
  rig.host.answers = {false};
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Update process stopped by user");
  ASSERT_EQ(rig.host.questions.size(), 1u);
  EXPECT_EQ(rig.host.questions[0],
            "Update has not been able to read a serial number from the target radio, would you like to continue to "
            "download this update anyway?  Make sure the target is set to 9600 BAUD. If the target is in Boot Mode, "
            "then select \"Yes\"");
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
  // Stopping at the question leaves the radio unerased and the record on disk for a later attempt.
  EXPECT_EQ(rig.radio.Stats().erases, 0);
}

TEST(FailurePath, NoSerialNumberAnsweredYesAsksOnceThenUpdatesButCannotComplete) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.serialNumber = 0;
  EngineRig rig(options, &firmware);
  rig.host.answers = {true};
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.host.questions.size(), 1u);
  // More than three signatures accepted show the images were written despite the missing serial
  // number.
  EXPECT_GT(rig.radio.Stats().signaturesAccepted, 3);
  // Nothing to restore: the radio still reports no serial number.
  ExpectFailedWith(rig, "Error: No Serial Number in Target Radio");
}

TEST(FailurePath, DifferentRadioAtBootModeRemovesTheRecoveryFile) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.swapAfterIdentify = true;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Radio Serial Number Mismatch Error");
  // The file is named from the first radio's ESN halves; a different radio at boot mode removes it
  // rather than keeping a record it cannot match.
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "1234ABCD"));
  EXPECT_EQ(rig.radio.Stats().erases, 0);
}

TEST(FailurePath, BootModeNotAcknowledged) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // A hundred lost boot-mode frames exceed any retry, so the request is never acknowledged.
  rig.tap->Lose(kEnterBootMode, 100);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Radio not responding");
}

TEST(FailurePath, FlashBlockFailingThreeTimes) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // The first write frame passes, then nine are lost, and the failure lands on WriteControlA.
  rig.tap->Lose(kWriteFlash, 9, 1);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Failed to receive frame from radio");
  EXPECT_EQ(FailedIn(rig), S::WriteControlA);
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
}

TEST(FailurePath, FlashBlockFailingTwiceIsSentAgain) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // Six lost writes after four good ones are absorbed by resending, where the nine above end the
  // update.
  rig.tap->Lose(kWriteFlash, 6, 4);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
}

TEST(FailurePath, WriteRepeatedAfterALostAcknowledgementIsTakenAgain) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  // The radio writes each block, but every seventh acknowledgement never reaches the engine, which
  // sends the block again.
  options.faults.loseEveryNthWriteAck = 7;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.ErrorLine(), "");
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  // The same blocks went out again, and were written again.
  size_t sent = 0;
  std::set<std::string> distinct;
  for (const auto& frame : rig.tap->written) {
    // Only frames that begin with the write prefix are counted.
    if (frame.size() < kWriteFlash.size() || !std::equal(kWriteFlash.begin(), kWriteFlash.end(), frame.begin())) continue;
    ++sent;
    distinct.emplace(frame.begin(), frame.end());
  }
  // Fewer distinct write frames than frames sent proves that some identical block went out twice.
  EXPECT_LT(distinct.size(), sent);
}

TEST(FailurePath, SignatureRefusedTenTimes) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.refuseSignatures = 10;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Flash Image Authentication Failure; Negative confirmation received from radio");
  // Ten refusals end the update, while nine below still complete, so ten is the limit.
  EXPECT_EQ(rig.radio.Stats().signaturesRefused, 10);
}

struct AuthenticationCase {
  uint16_t signatureId;
  uint32_t hwFeatures;
  S failedIn;
  const char* image;
};

class AuthenticationFailure : public ::testing::TestWithParam<AuthenticationCase> {};

TEST_P(AuthenticationFailure, NamesTheImageWhoseSignatureTheRadioRefusedTenTimes) {
  SmallFirmware firmware;
  // Twenty 'x' bytes stand in for that image's signature, so the radio refuses it every time it is
  // offered.
  firmware.Replace("SGNFILE", GetParam().signatureId, std::string(20, 'x'));
  auto options = RadioOptions();
  // hwFeatures 1 runs the block 1, block 2 and DSP images; 2 runs the single CONTROL and the 501
  // DSP image, as the cases' failing states show.
  options.hwFeatures = GetParam().hwFeatures;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, std::string("Error: ") + GetParam().image +
                            " Image Authentication Failure; Negative confirmation received from radio");
  EXPECT_EQ(FailedIn(rig), GetParam().failedIn);
  EXPECT_EQ(rig.radio.Stats().signaturesRefused, 10);
}

INSTANTIATE_TEST_SUITE_P(Engine, AuthenticationFailure,
                         ::testing::Values(AuthenticationCase{101, 1, S::SignFlash, "Flash"},
                                           AuthenticationCase{103, 1, S::SignControlA, "CONTROL Block 1"},
                                           AuthenticationCase{102, 1, S::SignControlB, "CONTROL Block 2"},
                                           AuthenticationCase{104, 1, S::SignDsp, "DSP"},
                                           AuthenticationCase{185, 2, S::SignControl, "CONTROL"},
                                           AuthenticationCase{186, 2, S::SignDsp501, "DSP"}),
                         [](const auto& info) { return std::string(UpdateStateName(info.param.failedIn)); });

TEST(FailurePath, SignatureRefusedNineTimesThenAccepted) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.refuseSignatures = 9;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_EQ(rig.radio.Stats().signaturesRefused, 9);
}

TEST(FailurePath, RefusedRateFallsBackAndTheBaudListFollows) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.refusedRates = {38400};
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  // With 38400 refused the engine settles on baud index 1, and the host's list is moved to match.
  EXPECT_EQ(rig.engine.View().selectedBaudIndex, 1);
  EXPECT_EQ(rig.host.shown.selectedBaudIndex, 1);
}

TEST(FailurePath, EveryRateRefusedThreeTimesEndsTheUpdate) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // Every baud-rate frame is lost, so no rate is ever accepted.
  rig.tap->Lose(kChangeBaudRate, 1000);
  ASSERT_TRUE(rig.RunUpdate(5000));
  EXPECT_EQ(rig.engine.BootRetryCount(), 3);
  // Each retry downloads the whole FLASH code again.
  EXPECT_EQ(std::count(rig.states.begin(), rig.states.end(), S::SignFlash), 4);
  // After giving up, the baud selection goes back to index 0.
  EXPECT_EQ(rig.engine.View().selectedBaudIndex, 0);
  EXPECT_EQ(FailedIn(rig), S::ExecuteFlash);
  ExpectFailedWith(rig, "Error: Radio refused every baud rate three times");
}

TEST(FailurePath, HwFeaturesFailingRunsTheFlashCodeAgain) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.tap->Lose(kReadHwFeatures, 3);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  // Three lost hardware-feature reads make the engine run the FLASH code a second time, after
  // which the update completes.
  EXPECT_EQ(std::count(rig.states.begin(), rig.states.end(), S::ExecuteFlash), 2);
}

TEST(FailurePath, NoImageForTheFamilyRebootsTheRadio) {
  // Ids 131, 152 and 133 are the block 1, block 2 and DSP images, which leaves the hwFeatures 1
  // radio nothing to install.
  SmallFirmware firmware({131, 152, 133});
  EngineRig rig(RadioOptions(), &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: No valid load modules exist for this radio");
  EXPECT_EQ(rig.radio.Stats().reboots, 1);
  // The radio is rebooted out of boot mode without any erase.
  EXPECT_EQ(rig.radio.Stats().erases, 0);
  // With nothing to install the other family's line stays.
  EXPECT_TRUE(rig.host.Visible(kIdVersion501Control));
}

// An image written without its signature: block 1 or 2 of the CONTROL code leads to the reboot, skipping
// the rest of the family (the radio then will not start unsigned code); any other image fails, naming
// the missing signature.
struct UnsignedCase {
  uint16_t signatureId;
  uint32_t hwFeatures;
  S written;
  S next;
  const char* line;
};

// The reboot failure line that unsigned CONTROL blocks end with.
constexpr char kNoRestart[] = "Error: Radio Failed to Reboot. Update may have to be restarted";

class UnsignedImage : public ::testing::TestWithParam<UnsignedCase> {};

TEST_P(UnsignedImage, WrittenWithoutItsSignature) {
  const UnsignedCase& c = GetParam();
  // Only the signature is missing; the image itself is present and gets written.
  SmallFirmware firmware({c.signatureId});
  auto options = RadioOptions();
  options.hwFeatures = c.hwFeatures;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  const auto written = std::find(rig.states.begin(), rig.states.end(), c.written);
  ASSERT_NE(written, rig.states.end());
  // The state run straight after the write shows whether the engine went on to reboot or failed.
  EXPECT_EQ(*(written + 1), c.next);
  EXPECT_EQ(rig.ErrorLine(), c.line);
  // Block 2 is reached only in its own case and in the DSP case, where blocks 1 and 2 were signed
  // first.
  EXPECT_EQ(Visited(rig, S::WriteControlB), c.written == S::WriteControlB || c.written == S::WriteDsp);
  EXPECT_EQ(Visited(rig, S::WriteDsp), c.written == S::WriteDsp);
}

INSTANTIATE_TEST_SUITE_P(
    FailurePath, UnsignedImage,
    ::testing::Values(UnsignedCase{103, 1, S::WriteControlA, S::RebootRadio, kNoRestart},
                      UnsignedCase{102, 1, S::WriteControlB, S::RebootRadio, kNoRestart},
                      UnsignedCase{104, 1, S::WriteDsp, S::Failed, "Error: DSP Signature unavailable"},
                      UnsignedCase{185, 0, S::WriteControl, S::Failed, "Error: 501 Control Signature unavailable"},
                      UnsignedCase{186, 0, S::WriteDsp501, S::Failed, "Error: 501 DSP Signature unavailable"}),
    [](const auto& info) { return std::string(UpdateStateName(info.param.written)); });

TEST(FailurePath, SignControlAWithoutControlBOrDspGoesToTheReboot) {
  // Without block 2 and the DSP image, signing block 1 leads straight to the reboot, and the
  // update completes.
  SmallFirmware firmware({152, 133});
  EngineRig rig(RadioOptions(), &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  const auto signedA = std::find(rig.states.begin(), rig.states.end(), S::SignControlA);
  ASSERT_NE(signedA, rig.states.end());
  EXPECT_EQ(*(signedA + 1), S::RebootRadio);
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
}

// An image whose text ends before the words its header counts: the tick that reads nothing says so.
TEST(FailurePath, ImageShorterThanItsHeaderSaysFailsToRead) {
  for (const auto& [datId, failedIn, line] : {std::tuple{145, S::DownloadFlash, "Error: Failed to read FLASH image"},
                                              std::tuple{131, S::WriteControlA, "Error: Failed to read CONTROLA image"}}) {
    SmallFirmware firmware;
    ResourceBytes found;
    ASSERT_TRUE(firmware.Find("DATFILE", static_cast<uint16_t>(datId), found));
    // The four header lines and twenty words, six bytes a line.
    firmware.Replace("DATFILE", static_cast<uint16_t>(datId), std::string(reinterpret_cast<const char*>(found.data), 24 * 6));
    EngineRig rig(RadioOptions(), &firmware);
    ASSERT_TRUE(rig.RunUpdate());
    EXPECT_EQ(FailedIn(rig), failedIn);
    ExpectFailedWith(rig, line);
  }
}

TEST(FailurePath, RadioThatNeverSaysOkTripsTheWatchdog) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.neverSayOk = true;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Radio Failed to Reboot. Update may have to be restarted");
  // The watchdog that ended the wait is stopped, so no later expiry can fire.
  EXPECT_FALSE(rig.host.timers.Running(kRebootWatchdogTimer));
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
}

TEST(FailurePath, OkFollowedByFailingEsnWaitsForAFreshOk) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // The first ESN read passes (identification); the one after the reboot is lost.
  rig.tap->Lose(kReadEsn, 3, 1);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Radio Failed to Reboot. Update may have to be restarted; Failed to receive frame from radio");
  EXPECT_EQ(rig.tap->lost, 3);
}

struct StepFailureCase {
  const char* what;
  S faultFrom;  // the fault starts once the engine is about to run this state
  std::function<void(EngineRig&)> fault;
  const char* line;
  int reboots;
};

class StepFailure : public ::testing::TestWithParam<StepFailureCase> {};

TEST_P(StepFailure, EndsWithItsOwnErrorLineAndKeepsTheRecord) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  while (rig.engine.CurrentState() != GetParam().faultFrom) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  GetParam().fault(rig);
  ASSERT_TRUE(rig.RunUntilFinished());
  ExpectFailedWith(rig, GetParam().line);
  EXPECT_EQ(rig.radio.Stats().reboots, GetParam().reboots);
  EXPECT_FALSE(rig.host.timers.Running(kRebootWatchdogTimer));
  // The file exists in every case but the recovery-folder one, where it was never written.
  EXPECT_EQ(std::filesystem::exists(rig.RecoveryFile()), GetParam().faultFrom != S::Start);
  // The technician learns why the file could not be written, in the OS's words.
  const std::string advice = rig.engine.FailureAdvice();
  // The reason the OS gave appears in the advice only when the file could not be written.
  EXPECT_EQ(advice.find("could not be written (") != std::string::npos, GetParam().faultFrom == S::Start) << advice;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StepFailure,
    ::testing::Values(
        StepFailureCase{"recovery file", S::Start,
                        [](EngineRig& rig) {
                          // A folder under a plain file cannot be made, whoever runs the test.
                          std::ofstream(rig.folder / "plain") << "x";
                          // A path under a plain file cannot be created, so saving the record
                          // fails with the OS's reason.
                          rig.engine.SetRecoveryDirectory((rig.folder / "plain" / "sub").string());
                        },
                        "Error: Can not write to drive", 0},
        StepFailureCase{"boot code", S::DownloadFlash, [](EngineRig& rig) { rig.tap->Lose(kDownloadBootCode, 3); },
                        "Error: Failed to receive frame from radio", 0},
        StepFailureCase{"erase", S::EraseControlB, [](EngineRig& rig) { rig.tap->Lose(kEraseFlash, 3); },
                        "Error: Failed to receive frame from radio", 0},
        // The number went back, but the radio does not say what it now holds.
        StepFailureCase{"re-read after restore", S::RebootRadio, [](EngineRig& rig) { rig.tap->Lose(kReadSerialNumber, 3); },
                        "Error: Target Radio Not Responding; Failed to receive frame from radio", 1},
        StepFailureCase{"reboot lost", S::RebootRadio, [](EngineRig& rig) { rig.tap->Lose(kReboot, 3); },
                        "Error: Failed to receive frame from radio", 0},
        StepFailureCase{"wait window", S::RebootRadio, [](EngineRig& rig) { rig.host.pleaseWaitWorks = false; },
                        "Error: Failed to display wait warning", 1},
        StepFailureCase{"port after reboot", S::RebootRadio, [](EngineRig& rig) { rig.line->SetOpenFails(true); },
                        "Error: Failed to open port; Failed to open communications port", 1}),
    [](const auto& info) {
      // Spaces and hyphens become underscores so that the case name is a valid gtest parameter
      // name.
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(FailurePath, CancelDuringTheRebootWaitLeavesNothingToEndTheNextUpdatesWait) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != S::AwaitRestart) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  ASSERT_TRUE(rig.host.timers.Running(kRebootWatchdogTimer) && rig.host.pleaseWaitOpen);
  // A second click while waiting for the restart cancels the update: the watchdog, the wait window
  // and the link all go.
  rig.engine.OnUpdateClicked();
  EXPECT_FALSE(rig.host.timers.Running(kRebootWatchdogTimer));
  EXPECT_FALSE(rig.host.pleaseWaitOpen);
  EXPECT_FALSE(rig.link.IsOpen());
  // An expiry already queued when the wait was cancelled (a window may still deliver one) shows nothing.
  rig.engine.OnTimer(kRebootWatchdogTimer);
  EXPECT_EQ(rig.ErrorLine(), "");
  EXPECT_EQ(rig.host.beeps, 0);
  // Ten virtual seconds let the simulated radio finish restarting before the next update starts.
  rig.clock.SleepMs(10000);  // the radio finishes its restart
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  // The wait window opened once for each update, and the radio was rebooted twice.
  EXPECT_EQ(rig.host.pleaseWaitOpened, 2);
  EXPECT_EQ(rig.radio.Stats().reboots, 2);
}

TEST(FailurePath, DifferentEsnAfterTheRebootCompletesAsUnrestoredAndKeepsTheFirstRecord) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != S::RebootRadio) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  const std::filesystem::path firstRecord = rig.RecoveryFile();
  // While the radio restarts another one is attached: the same serial number and flash, another ESN;
  // it is told to reboot so that it says "OK" in its turn.
  auto options = RadioOptions();
  options.esnLow = 0x5555;
  options.startRate = 9600;
  SimulatedRadio other(options);
  // The new radio holds the same memory, so it carries the serial number and images written so
  // far.
  other.Memory() = rig.radio.Memory();
  // Move-assigning keeps the rig's radio object at the same address, so the line built on it now
  // talks to the new radio.
  rig.radio = std::move(other);
  // The bytes go straight into the radio at 9600 baud and the current virtual time, bypassing the
  // line, so the tap records none of them.
  for (uint8_t byte : test::Wire({0x19, 0x14, 0x00})) rig.radio.Hear(rig.clock.ElapsedMicros(), byte, 9600);
  ASSERT_TRUE(rig.RunUntilFinished());
  // The ESN now read is 1234 and 5555, not the one the first record was saved under.
  EXPECT_EQ(rig.engine.RadioEsn(), "12345555");
  ASSERT_EQ(rig.host.notices.size(), 1u);
  EXPECT_EQ(rig.engine.View().ActivityText,
            "Update completed, but the radio's settings were not restored: check the radio's serial number. "
            "The update may have to be restarted");
  // The update still ends with an OK button and a single notice, not as a failure.
  EXPECT_EQ(rig.host.Text(kIdUpdateButton), "&OK");
  // The first radio's record stays, because it was never written back.
  EXPECT_TRUE(std::filesystem::exists(firstRecord));
  EXPECT_EQ(rig.engine.RadioSerialNumber(), 12345);
}

TEST(FailurePath, RestoreNotAnsweredKeepsTheRecoveryFile) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.tap->Lose(kSetSerialNumber, 3);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Target Radio Not Responding; Failed to receive frame from radio");
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
}

TEST(FailurePath, MissingRecoveryFileAtTheEndAsksToCheckTheSerialNumber) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != S::RebootRadio) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  // The file is deleted after the reboot step, before the restore reads it.
  std::filesystem::remove(rig.RecoveryFile());
  ASSERT_TRUE(rig.RunUntilFinished());
  ASSERT_EQ(rig.host.notices.size(), 1u);
  EXPECT_EQ(rig.host.Text(kIdUpdateButton), "&OK");
  EXPECT_NE(rig.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_NE(rig.engine.View().ActivityText.find("serial number"), std::string::npos);
  // The radio still reports 12345 although no record was read back.
  EXPECT_EQ(rig.radio.SerialNumber(), 12345u);
}

TEST(FailurePath, CancelInTheMiddleStopsEverythingAndKeepsTheRecord) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != S::WriteControlB) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  // A click in the middle cancels at once: the update timer stops and the link closes.
  rig.engine.OnUpdateClicked();
  EXPECT_FALSE(rig.host.timers.Running(kUpdateTimer));
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_EQ(rig.host.Text(kIdUpdateButton), "&Update");
  EXPECT_TRUE(rig.host.Enabled(kIdPortList));
  EXPECT_TRUE(rig.host.Visible(kIdPicture));
  EXPECT_FALSE(rig.host.Visible(kIdOverallProgress));
  EXPECT_EQ(rig.engine.View().ActivityText, "");
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
  // A user's cancel leaves the record on disk and makes no beep.
  EXPECT_EQ(rig.host.beeps, 0);
}

// The cable pulled during a write, and during each kind of pause: the 1 s after the FLASH code starts,
// the 3 s between states and the 2 s after the reboot, when the port is closed.
struct PullCase {
  const char* name;
  std::vector<uint8_t> after;
  int pass;
  uint32_t delayMs;
  const char* line;  // after "Error: "
};

class PulledCable : public ::testing::TestWithParam<PullCase> {};

TEST_P(PulledCable, FailsAtOnceWithTheReasonAndKeepsTheRecord) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // The cable is pulled delayMs after the pass-th frame starting with that prefix.
  rig.tap->PullAfter(GetParam().after, GetParam().pass, rig.clock, GetParam().delayMs);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: " + std::string(GetParam().line));
  // No acknowledgement window, retry or pause is waited out on a device that is gone.
  EXPECT_LT(rig.clock.ElapsedMicros() - rig.tap->pulledAtMicros, 100'000u);
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
}

// The failure line quotes the OS's own text for the error code the tap reports.
const std::string kGoneRead = "Failed to read from serial port (" + SystemErrorText(LineTap::kGone) + ")";
const std::string kGoneOpen = "Failed to open communications port (" + SystemErrorText(2) + "); Failed to open port";
INSTANTIATE_TEST_SUITE_P(
    FailurePath, PulledCable,
    ::testing::Values(PullCase{"DuringTheWrites", kWriteFlash, 5, 0, kGoneRead.c_str()},
                      PullCase{"AfterTheFlashCodeStarts", {0xDB, 0x16}, 1, 300, kGoneRead.c_str()},
                      PullCase{"BetweenStates", kReadHwFeatures, 1, 1000, kGoneRead.c_str()},
                      PullCase{"WhileTheRadioRestarts", kReboot, 1, 500, kGoneOpen.c_str()},
                      // A signature the radio then never refused.
                      PullCase{"DuringASignature", {0xDB, 0x35}, 2, 0, kGoneRead.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

// What the recovery file holds once the radio has rebooted: only a number is written back (never 0),
// and the file stays exactly while it may hold the only good copy.
struct RestoreCase {
  const char* name;
  uint32_t radioSerial;
  std::string fileAtTheEnd;  // replaces the recovery file once the radio reboots; empty keeps it
  bool folderInstead;        // the file's name holds something that cannot be read as a file
  const char* line;          // error line, or empty when the update completes
  uint32_t serialAfter;
  bool fileStays;
};

class RestoreSerial : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreSerial, WritesBackOnlyANumberAndKeepsEveryPossibleLastCopy) {
  const RestoreCase& c = GetParam();
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.serialNumber = c.radioSerial;
  EngineRig rig(options, &firmware);
  rig.host.answers = {true};
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != S::RebootRadio) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  // Overwriting after the reboot step means the restore reads this text, not the record saved at
  // the start.
  if (!c.fileAtTheEnd.empty()) std::ofstream(rig.RecoveryFile(), std::ios::binary | std::ios::trunc) << c.fileAtTheEnd;
  if (c.folderInstead) {
    std::filesystem::remove(rig.RecoveryFile());
    // A directory at the file's path cannot be read as a record.
    std::filesystem::create_directory(rig.RecoveryFile());
  }
  ASSERT_TRUE(rig.RunUntilFinished());
  EXPECT_EQ(rig.ErrorLine(), c.line);
  EXPECT_EQ(std::filesystem::exists(rig.RecoveryFile()), c.fileStays);
  EXPECT_EQ(rig.radio.SerialNumber(), c.serialAfter);
  // This message is compared with every frame sent and must never match: a serial number of 0 is
  // never written.
  const std::vector<uint8_t> setZero = {0x1D, 0x11, 0x04, 0, 0, 0, 0};
  for (const auto& frame : rig.tap->written) EXPECT_NE(test::Message(frame), setZero) << "0 written as a serial number";
}

const std::string kZero = FormatRecoveryRecord(0);

// The cases trace one rule. A complete non-zero record wins: file 0 then 777 restores 777 over the
// 12345 read at start. Records of 0 only fall back to the start number. A torn or unreadable file
// falls back too but stays, since it may hold the last good copy. With no number anywhere the
// update fails.
INSTANTIATE_TEST_SUITE_P(
    FailurePath, RestoreSerial,
    ::testing::Values(
        RestoreCase{"Unreadable", 12345, "", true, "", 12345, true},
        // A torn record: this radio's number from the start goes back, never a 0.
        RestoreCase{"TornRecord", 12345, "P25SN 123", false, "", 12345, true},
        RestoreCase{"TornRecordNoNumber", 0, "P25SN 123", false, "Error: No Serial Number in Target Radio", 0, true},
        // Records of 0 keep nothing: the first number goes back and the file goes.
        RestoreCase{"ZeroRecordOnly", 12345, kZero, false, "", 12345, false},
        RestoreCase{"ZerosThenANumber", 777, kZero + kZero + FormatRecoveryRecord(777), false, "", 777, false},
        RestoreCase{"FileNumberOverTheStartOne", 12345, kZero + FormatRecoveryRecord(777), false, "", 777, false},
        RestoreCase{"NoNumberAnywhere", 0, "", false, "Error: No Serial Number in Target Radio", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailurePath, RecordsKeptInAnEarlierFolderComeFirstAndMoveIntoTheFolder) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  const auto earlier = rig.folder / "earlier";
  std::filesystem::create_directories(earlier);
  // The earlier folder's file holds a record of 0, then 777, under the rig radio's ESN.
  std::ofstream(earlier / "1234ABCD", std::ios::binary) << FormatRecoveryRecord(0) + FormatRecoveryRecord(777);
  // The new folder is given with the earlier folders to search first, so the earlier record is
  // used and moved into it.
  rig.engine.SetRecoveryDirectory((rig.folder / "new").string(), {earlier.string()});
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_EQ(rig.radio.SerialNumber(), 777u);
  EXPECT_FALSE(std::filesystem::exists(earlier / "1234ABCD"));
  // After a successful restore the record is removed both from where it was and from where it
  // moved.
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "new" / "1234ABCD"));
}

TEST(FailurePath, KnownSerialNumberWithoutEsnStopsBeforeBootMode) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // Nine lost ESN reads leave a known serial number with no name to save it under, so the update
  // stops before boot mode.
  rig.tap->Lose(kReadEsn, 9);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Unable to read the radio's ESN, so its serial number can not be saved; "
                        "Failed to receive frame from radio");
  EXPECT_EQ(rig.tap->lost, 9);
  EXPECT_FALSE(Visited(rig, S::BootMode));
}

TEST(FailurePath, SameRadioCheckThatGetsNoAnswerKeepsTheRecoveryFile) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  // The first serial read passes; the nine that follow, in the same-radio check, are lost.
  rig.tap->Lose(kReadSerialNumber, 9, 1);
  ASSERT_TRUE(rig.RunUpdate());
  ExpectFailedWith(rig, "Error: Radio Serial Number Mismatch Error");
  // An unanswered check is treated as a mismatch but keeps the record, unlike a confirmed
  // different radio.
  EXPECT_TRUE(std::filesystem::exists(rig.RecoveryFile()));
}

// A stop raised while the engine pauses: no further request reaches the radio, and the words on the
// radio's state follow what was done to it.
struct StopCase {
  S reached;
  const char* words;
};

class StopRequested : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequested, SendsNothingMoreAndSaysWhereTheRadioIs) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  StopSignal stop;
  rig.clock.WatchStop(&stop);
  // Both the clock and the link watch the stop, so a pause or a wait on the line ends once it is
  // raised.
  rig.link.WatchStop(&stop);
  rig.engine.OnUpdateClicked();
  while (rig.engine.PreviousState() != GetParam().reached) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  stop.Raise();
  // Requests are counted just before five further pumps, and none of those pumps may reach the
  // radio.
  const int requests = rig.radio.Stats().requests;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  EXPECT_EQ(rig.radio.Stats().requests, requests);
  std::string words = GetParam().words;
  if (const size_t at = words.find("<file>"); at != std::string::npos) words.replace(at, 6, rig.RecoveryFile().string());
  EXPECT_EQ(rig.engine.DescribeRadio(), words);
}

INSTANTIATE_TEST_SUITE_P(
    FailurePath, StopRequested,
    ::testing::Values(
        StopCase{S::Start, "The radio was not changed."},
        StopCase{S::DownloadFlash,
                 "The radio is in its boot loader and its firmware was not changed: switch the radio off and on before "
                 "updating it again."},
        StopCase{S::CheckCompatibility,
                 "The radio is running the FLASH code at 38400 baud and its firmware was not changed: switch the radio "
                 "off and on before updating it again."},
        StopCase{S::WriteControlB,
                 "Some images were erased: the radio will not work until an update completes; its serial number 12345 "
                 "is kept in <file>."},
        StopCase{S::AwaitRestart,
                 "The radio restarted with its new firmware, but its serial number was not restored: update it again "
                 "to restore serial number 12345."}));

TEST(FailurePath, StopInThePauseBeforeFailedStillSaysWhy) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  StopSignal stop;
  rig.clock.WatchStop(&stop);
  rig.link.WatchStop(&stop);
  rig.tap->Lose(kEnterBootMode, 100);
  rig.engine.OnUpdateClicked();
  while (rig.engine.CurrentState() != S::Failed) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  stop.Raise();
  ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  EXPECT_EQ(rig.engine.Outcome(), UpdateOutcome::Failed);
  // Even under a stop, the one pump still runs Failed with the original reason and one beep.
  ExpectFailedWith(rig, "Error: Radio not responding");
}

TEST(FailurePath, ErrorLineStaysUntilTheButtonClearsIt) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  rig.line->SetOpenFails(true);
  ASSERT_TRUE(rig.RunUpdate());
  // Extra ticks after the failure neither clear the error line nor beep again.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
  EXPECT_EQ(rig.ErrorLine(), "Error: Failed to open communications port");
  EXPECT_EQ(rig.host.beeps, 1);
  // Only the button clears the error: the error and activity lines hide and the picture returns.
  rig.engine.OnUpdateClicked();
  EXPECT_EQ(rig.ErrorLine(), "");
  EXPECT_FALSE(rig.host.Visible(kIdErrorLine));
  EXPECT_FALSE(rig.host.Visible(kIdActivityLine));
  EXPECT_TRUE(rig.host.Visible(kIdPicture));
}

}  // namespace
}  // namespace p25::testing
