// Whole updates, tick by tick, from the Update button to Finished, against the simulated radio.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineRig.h"
#include "support/Wire.h"

namespace p25::testing {
namespace {

using S = UpdateState;

// Reads the slot's whole image into one vector, 246 bytes per ReadBlock call, until a call returns
// zero or less. The module is rewound before the read so it starts at the beginning, and again
// after it so the engine or a later reader also starts at the beginning.
std::vector<uint8_t> ImageBytes(ImageCatalogue& catalogue, SlotName slot) {
  LoadModule* image = catalogue.Image(slot).Module();
  image->Rewind();
  std::vector<uint8_t> bytes;
  uint8_t block[246];
  uint32_t address = 0;
  // Only the n bytes a call returned are appended, so a short last block adds no padding to the
  // vector.
  for (int n; (n = image->ReadBlock(block, 246, address)) > 0;) bytes.insert(bytes.end(), block, block + n);
  image->Rewind();
  return bytes;
}

// The requests the updater sent, by name, a run of the same one written "Name*count".
std::string Requests(const EngineRig& rig) {
  // Each message is named by its opening bytes in hex. Messages that begin 0x11 are keyed by four
  // bytes and all others by two, which is why the ReadEsn and ReadHw keys are longer.
  static const std::map<std::string, std::string> kNames = {
      {"1D 15", "ReadSerial"}, {"1D 11", "SetSerial"},  {"11 15 01 04", "ReadEsn"}, {"11 15 01 05", "ReadHw"},
      {"14 14", "BootMode"},   {"34 11", "Confirmed"},  {"15 11", "BootCode"},    {"35 11", "Signature"},
      {"16 14", "Execute"},    {"1A 11", "Rate"},       {"17 11", "Erase"},       {"18 11", "Write"},
      {"19 14", "Reboot"}};
  std::vector<std::string> names;
  for (const auto& bytes : rig.tap->written) {
    const auto message = test::Message(bytes);
    // A write that test::Message does not turn into a non-empty message is left out of the list.
    if (!message || message->empty()) continue;
    // std::min keeps the key inside a message shorter than its key length.
    const size_t keyLength = (*message)[0] == 0x11 ? 4 : 2;
    const auto name = kNames.find(test::ToHex(message->data(), std::min(keyLength, message->size())));
    // A message with no known name is listed as its full hex, so an unexpected request still shows
    // up in the compared text.
    names.push_back(name != kNames.end() ? name->second : test::ToHex(*message));
  }
  std::string text;
  // Equal neighbours are merged into runs, and i jumps past each run so every run is written only
  // once. For example, names {BootMode, BootMode, Confirmed} give "BootMode*2 Confirmed".
  for (size_t i = 0, run = 1; i < names.size(); i += run) {
    for (run = 1; i + run < names.size() && names[i + run] == names[i];) ++run;
    text += (text.empty() ? "" : " ") + names[i] + (run > 1 ? "*" + std::to_string(run) : "");
  }
  return text;
}

// Compares the radio's flash, read from the image's start address for the image's length, with the
// image's own bytes. ASSERT_NE returns from this void helper when the slot has no module, and a
// failure message names the image.
void ExpectFlashHolds(EngineRig& rig, SlotName slot) {
  LoadModule* image = rig.catalogue.Image(slot).Module();
  ASSERT_NE(image, nullptr);
  const auto expected = ImageBytes(rig.catalogue, slot);
  EXPECT_EQ(rig.radio.Flash().Read(image->StartAddress(), static_cast<uint32_t>(expected.size())), expected)
      << rig.catalogue.Image(slot).Name();
}

// With default radio options the 503+ family is installed, so the path writes CONTROL A, CONTROL B
// and DSP.
TEST(WholeUpdate, Family503RunsEveryStateInOrderAndRestoresTheSerialNumber) {
  EngineRig rig;
  ASSERT_TRUE(rig.RunUpdate());
  const std::vector<S> expected = {S::Start,         S::PrepareImages, S::BootMode,      S::DownloadFlash,
                                   S::SignFlash,     S::ExecuteFlash,  S::SetBaudRate,   S::CheckCompatibility,
                                   S::EraseControlA, S::WriteControlA, S::SignControlA,  S::EraseControlB,
                                   S::WriteControlB, S::SignControlB,  S::EraseDsp,      S::WriteDsp,
                                   S::SignDsp,       S::RebootRadio,   S::AwaitRestart};
  EXPECT_EQ(rig.states, expected);
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_EQ(rig.host.Text(kIdUpdateButton), "&OK");
  EXPECT_EQ(rig.engine.View().ErrorText, "");
  EXPECT_EQ(rig.host.beeps, 0);
  for (SlotName slot : {SlotName::ControlA, SlotName::ControlB, SlotName::Dsp}) ExpectFlashHolds(rig, slot);
  // There are four sign states on the expected path (FLASH code, CONTROL A, CONTROL B, DSP), and
  // the radio must accept each of them with none refused.
  EXPECT_EQ(rig.radio.Stats().signaturesAccepted, 4);
  EXPECT_EQ(rig.radio.Stats().signaturesRefused, 0);
  // After the update the radio and the engine must both report the serial number read at the
  // start.
  EXPECT_EQ(rig.radio.SerialNumber(), 12345u);
  EXPECT_EQ(rig.engine.RadioSerialNumber(), 12345);
  // The recovery file must not exist after a completed update.
  EXPECT_FALSE(std::filesystem::exists(rig.RecoveryFile()));
  EXPECT_FALSE(rig.link.IsOpen());
  EXPECT_FALSE(rig.host.pleaseWaitOpen);
  EXPECT_FALSE(rig.host.timers.Running(kRebootWatchdogTimer));
  // The family chosen hides the other family's version rows.
  EXPECT_FALSE(rig.host.Visible(1022));
  // Full-size set: 760500 bytes in all; everything sent at the end.
  EXPECT_EQ(rig.engine.View().BytesRemainingText, "0");
  EXPECT_EQ(rig.host.Progress(kIdOverallProgress), 100);
  const auto& overall = rig.host.overallHistory;
  // Overall progress must never go backwards across the whole run.
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  // The bytes readout starts at the full total, and the FLASH code alone is 2 per cent.
  EXPECT_NE(std::find(overall.begin(), overall.end(), 2), overall.end());
}

// With hwFeatures 2, bit zero is clear, so the 501 family is chosen: one CONTROL image and the 501
// DSP image.
TEST(WholeUpdate, Family501WritesControlAndDsp501) {
  auto options = RadioOptions();
  options.hwFeatures = 2;
  EngineRig rig(options);
  ASSERT_TRUE(rig.RunUpdate());
  const std::vector<S> expected = {S::Start,         S::PrepareImages, S::BootMode,     S::DownloadFlash,
                                   S::SignFlash,     S::ExecuteFlash,  S::SetBaudRate,  S::CheckCompatibility,
                                   S::EraseControl,  S::WriteControl,  S::SignControl,  S::EraseDsp501,
                                   S::WriteDsp501,   S::SignDsp501,    S::RebootRadio,  S::AwaitRestart};
  EXPECT_EQ(rig.states, expected);
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_TRUE(rig.engine.Family501());
  for (SlotName slot : {SlotName::Control, SlotName::Dsp501}) ExpectFlashHolds(rig, slot);
  EXPECT_EQ(rig.radio.SerialNumber(), 12345u);
  EXPECT_FALSE(rig.host.Visible(1007));
}

// Drives the engine one timer tick at a time and checks the view after each tick, using
// PreviousState as the state that tick has just run.
TEST(WholeUpdate, BlocksPerTickProgressAndEstimateFollowTheImages) {
  EngineRig rig;
  // Count the FLASH code's ticks: 77 blocks at ten a tick.
  rig.engine.OnUpdateClicked();
  int downloadTicks = 0;
  std::vector<int> stepBar;
  std::string firstEstimate;
  S estimatedIn = S::Finished;
  while (rig.engine.CurrentState() != S::Finished) {
    // The test stops at the first pump that reports false, so a stalled engine fails instead of
    // looping.
    ASSERT_TRUE(rig.host.timers.PumpOnce(rig.engine, rig.clock));
    if (firstEstimate.empty() && !rig.engine.View().TimeRemainingText.empty()) {
      firstEstimate = rig.engine.View().TimeRemainingText;
      estimatedIn = rig.engine.PreviousState();
    }
    // Records the step bar after each DownloadFlash tick so its first and last values can be
    // checked.
    if (rig.engine.PreviousState() == S::DownloadFlash) {
      ++downloadTicks;
      stepBar.push_back(rig.host.Progress(kIdStepProgress));
    }
    if (rig.engine.PreviousState() == S::BootMode) {
      EXPECT_EQ(rig.engine.View().BytesRemainingText, "760500");
      EXPECT_EQ(rig.host.Progress(kIdOverallProgress), 0);
    }
    if (rig.engine.PreviousState() == S::ExecuteFlash) {
      EXPECT_EQ(rig.host.Progress(kIdOverallProgress), 2);
      // After the FLASH code is sent, 760500 - 18740 = 741760 bytes remain. The overall bar reads
      // 2, because 18740 * 100 / 760500 is 2.46, truncated to 2.
      EXPECT_EQ(rig.engine.View().BytesRemainingText, std::to_string(760500 - 18740));
    }
    // The loop leaves after the AwaitRestart tick, so the final checks see the view from that
    // tick.
    if (rig.engine.PreviousState() == S::AwaitRestart) break;
  }
  // 18740 bytes in 246-byte blocks makes 77 blocks (76 full and one partial). At ten blocks a tick
  // that is 7 full ticks plus one of 7 blocks, 8 ticks in all.
  EXPECT_EQ(downloadTicks, 8);
  ASSERT_FALSE(stepBar.empty());
  // The first tick sends 10 blocks, 2460 bytes, so the step bar reads 2460 * 100 / 18740 = 13.
  EXPECT_EQ(stepBar.front(), 2460 * 100 / 18740);
  EXPECT_EQ(stepBar.back(), 100);
  // The estimate runs from the start of CONTROL block 2 and shows once 5000 bytes of the family are in;
  // it has come down to nothing when the radio is told to reboot.
  EXPECT_EQ(estimatedIn, S::WriteControlB);
  EXPECT_EQ(firstEstimate, "7 mins  28 secs");
  EXPECT_EQ(rig.engine.View().TimeRemainingText, "0 min  0 sec");
}

// The small firmware's table gives each image's byte address and its size in words, so each image
// is compared over words * 2 bytes of flash.
TEST(WholeUpdate, SmallSetWritesEveryImage) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  for (const char* name : {"controlA", "controlB", "dsp"}) {
    for (const auto& image : SmallFirmware::Table()) {
      if (std::string(image.name) == name) {
        EXPECT_EQ(rig.radio.Flash().Read(image.byteAddress, image.words * 2), firmware.Bytes(name)) << name;
      }
    }
  }
}

// With the small set the path writes 3 CONTROL A blocks, 12 CONTROL B blocks and 3 DSP blocks,
// with one Signature after each image. After Reboot, ReadEsn, SetSerial and ReadSerial put the
// saved serial number back.
TEST(WholeUpdate, ActivityLineAndRequestsFollowTheUpdatesPath) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  const std::vector<std::string> activities = {
      "", " ", "Initializing transfer", "Instructing radio to enter FLASH mode", "Downloading FLASH code to radio",
      "Instructing radio to execute FLASH code", "Sending baud rate to radio", "Checking target for compatibility",
      "Erasing CONTROL code in radio", "Downloading CONTROL code block 1 to radio", "Erasing CONTROL code in radio",
      "Downloading CONTROL code block 2 to radio", "Erasing DSP code in radio", "Downloading DSP code to radio",
      "Instructing radio to reboot", "Completing Update", "Update Completed Succesfully"};
  EXPECT_EQ(rig.host.activities, activities);
  // One same-radio read before boot mode when the first one matches; blocks of 246 bytes.
  EXPECT_EQ(Requests(rig),
            "ReadSerial ReadEsn ReadSerial BootMode*2 Confirmed BootCode*3 Signature Execute Rate ReadHw "
            "Erase Write*3 Signature Erase Write*12 Signature Erase Write*3 Signature Reboot ReadEsn SetSerial "
            "ReadSerial");
}

// The boot loader here refuses Confirmed, so the FLASH code goes straight from BootCode to Execute
// without a Signature. SignFlash never runs, and only the three images are signed.
TEST(WholeUpdate, UnsignedBootLoaderGetsTheFlashCodeWithoutItsSignature) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.signedBoot = false;  // refuses ConfirmedReboot
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  const std::string start = "ReadSerial ReadEsn ReadSerial BootMode*2 Confirmed BootCode*3 Execute Rate ReadHw ";
  EXPECT_EQ(Requests(rig).substr(0, start.size()), start);
  EXPECT_EQ(std::count(rig.states.begin(), rig.states.end(), S::SignFlash), 0);
  EXPECT_EQ(rig.radio.Stats().signaturesAccepted, 3);
}

// missing lists resource ids that the small firmware leaves out, and hwFeatures picks the family
// whose remaining images the path must install.
struct PartialSetCase {
  const char* name;
  std::set<uint16_t> missing;
  uint32_t hwFeatures;
  std::vector<S> path;  // from the family's first erase up to the reboot
};

class PartialSet : public ::testing::TestWithParam<PartialSetCase> {};

// The radio checks each signature over what was written, so a completed update wrote each image whole.
TEST_P(PartialSet, InstallsWhatTheFamilyHasInItsOrder) {
  SmallFirmware firmware(GetParam().missing);
  auto options = RadioOptions();
  options.hwFeatures = GetParam().hwFeatures;
  EngineRig rig(options, &firmware);
  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.engine.View().ActivityText, "Update Completed Succesfully");
  // The compared slice runs from just after CheckCompatibility up to, but not including,
  // RebootRadio. If CheckCompatibility is absent, both finds return end and the ASSERT stops the
  // test.
  const auto chosen = std::find(rig.states.begin(), rig.states.end(), S::CheckCompatibility);
  const auto reboot = std::find(chosen, rig.states.end(), S::RebootRadio);
  ASSERT_NE(reboot, rig.states.end());
  EXPECT_EQ(std::vector<S>(chosen + 1, reboot), GetParam().path);
}

// The last argument names each instance after its case's name field, so a failing case reads as,
// for example, PartialSet.InstallsWhatTheFamilyHasInItsOrder/WithoutDsp.
INSTANTIATE_TEST_SUITE_P(
    Engine, PartialSet,
    ::testing::Values(
        PartialSetCase{"Dsp501Only", {164, 185}, 2, {S::EraseDsp501, S::WriteDsp501, S::SignDsp501}},
        PartialSetCase{"ControlOnly", {176, 186}, 2, {S::EraseControl, S::WriteControl, S::SignControl}},
        PartialSetCase{"DspOnly", {131, 103, 152, 102}, 1, {S::EraseDsp, S::WriteDsp, S::SignDsp}},
        PartialSetCase{"WithoutControlA", {131, 103}, 1, {S::EraseControlB, S::WriteControlB, S::SignControlB,
                                                          S::EraseDsp, S::WriteDsp, S::SignDsp}},
        PartialSetCase{"WithoutControlB", {152, 102}, 1, {S::EraseControlA, S::WriteControlA, S::SignControlA,
                                                          S::EraseDsp, S::WriteDsp, S::SignDsp}},
        PartialSetCase{"WithoutDsp", {133, 104}, 1, {S::EraseControlA, S::WriteControlA, S::SignControlA,
                                                     S::EraseControlB, S::WriteControlB, S::SignControlB}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first run loses the serial number on erase and loses power after five writes. It leaves an
// error, a radio with serial 0 and a recovery file. The second run loads that radio state, answers
// the resume question yes and must finish with the first saved number.
TEST(WholeUpdate, ResumesAfterSerialNumberLossAndRestoresTheFirstSavedNumber) {
  SmallFirmware firmware;
  auto options = RadioOptions();
  options.faults.loseSerialOnErase = true;
  options.faults.powerLossAfterWrites = 5;
  // The process id in the state file name keeps concurrent test processes from sharing the same
  // file.
  std::filesystem::path state = std::filesystem::temp_directory_path() / ("p25state-" + std::to_string(::getpid()));
  options.statePath = state.string();
  std::filesystem::path recovery;
  {
    EngineRig first(options, &firmware);
    ASSERT_TRUE(first.RunUpdate());
    EXPECT_NE(first.ErrorLine(), "");
    EXPECT_EQ(first.radio.SerialNumber(), 0u);
    recovery = first.RecoveryFile();
    ASSERT_TRUE(std::filesystem::exists(recovery));
    // The recovery file is copied next to the state file inside the first rig's scope. It is later
    // copied to the second rig's recovery path.
    std::filesystem::copy_file(recovery, state.string() + ".recovery", std::filesystem::copy_options::overwrite_existing);
  }
  // Faults are cleared so the resumed update can complete.
  options.faults = {};
  SimulatedRadio::Options resumed = options;
  EngineRig second(resumed, &firmware);
  std::string error;
  // The second radio starts from the saved state, which still holds serial number 0.
  ASSERT_TRUE(second.radio.LoadState(error)) << error;
  EXPECT_EQ(second.radio.SerialNumber(), 0u);
  std::filesystem::copy_file(state.string() + ".recovery", second.RecoveryFile());
  // Exactly one question is expected, and it is answered yes.
  second.host.answers = {true};
  ASSERT_TRUE(second.RunUpdate());
  EXPECT_EQ(second.host.questions.size(), 1u);
  EXPECT_EQ(second.engine.View().ActivityText, "Update Completed Succesfully");
  EXPECT_EQ(second.radio.SerialNumber(), 12345u);
  EXPECT_FALSE(std::filesystem::exists(second.RecoveryFile()));
  // Both temporary files are removed. The second rig's recovery file is already gone, as checked
  // above.
  std::filesystem::remove(state);
  std::filesystem::remove(state.string() + ".recovery");
}

}  // namespace
}  // namespace p25::testing
