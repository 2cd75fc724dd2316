// The path of an update, state by state: what its entry shows, which step it runs, where success and
// failure lead, and which steps run on within the same tick.
#include "engine/UpdatePath.h"

#include <array>
#include <iterator>

#include "engine/UpdateEngine.h"
#include "images/Catalogue.h"

namespace p25 {

namespace {

using S = UpdateState;
using E = UpdateEngine;

constexpr FamilyImage k503[] = {
    {SlotName::ControlA, S::EraseControlA, S::WriteControlA, S::SignControlA,
     "CONTROL Block 1 Image Authentication Failure", S::RebootRadio, {SlotName::ControlB}, 1},
    {SlotName::ControlB, S::EraseControlB, S::WriteControlB, S::SignControlB,
     "CONTROL Block 2 Image Authentication Failure", S::RebootRadio, {}, 0},
    {SlotName::Dsp, S::EraseDsp, S::WriteDsp, S::SignDsp, "DSP Image Authentication Failure", S::Failed,
     {SlotName::ControlA, SlotName::ControlB}, 2},
};

constexpr FamilyImage k501[] = {
    {SlotName::Control, S::EraseControl, S::WriteControl, S::SignControl, "CONTROL Image Authentication Failure",
     S::Failed, {}, 0},
    {SlotName::Dsp501, S::EraseDsp501, S::WriteDsp501, S::SignDsp501, "DSP Image Authentication Failure", S::Failed,
     {SlotName::Control}, 1},
};

constexpr const FamilyImage& Img(const FamilyImage (&family)[3], int i) { return family[i]; }
constexpr const FamilyImage& Img(const FamilyImage (&family)[2], int i) { return family[i]; }

constexpr const char kInitializing[] = "Initializing transfer";
constexpr const char kEraseControl[] = "Erasing CONTROL code in radio";
constexpr const char kEraseDsp[] = "Erasing DSP code in radio";
constexpr const char kWriteDsp[] = "Downloading DSP code to radio";

}  // namespace

const FamilyImage* FamilyImages(bool family501, int& count) {
  count = family501 ? static_cast<int>(std::size(k501)) : static_cast<int>(std::size(k503));
  return family501 ? k501 : k503;
}

const FamilyImage* FamilyImageOf(SlotName slot) {
  for (const FamilyImage& image : k503)
    if (image.slot == slot) return &image;
  for (const FamilyImage& image : k501)
    if (image.slot == slot) return &image;
  return nullptr;
}

namespace {

// Row i of the table is state i, or a row swapped with another of the same text would pass unnoticed.
template <size_t N>
constexpr bool InStateOrder(const PathRow (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (static_cast<int>(rows[i].state) != kFirstUpdateState + static_cast<int>(i)) return false;
  return N == kLastUpdateState - kFirstUpdateState + 1;
}

}  // namespace

// Read down the table for the road of one update; `branches` are the roads a step chooses itself (more
// images to write, a question answered, the family chosen).
const PathRow* UpdateEngine::PathRowOf(UpdateState state) {
  static constexpr PathRow kPath[] = {
      {.state = S::Start, .activity = " ", .step = &E::StepStart, .success = S::PrepareImages},
      {.state = S::PrepareImages, .activity = kInitializing, .step = &E::StepPrepareImages,
       .success = S::Identify, .chained = true},
      {.state = S::Identify, .activity = kInitializing, .step = &E::StepIdentify, .success = S::SaveRecovery,
       .chained = true},
      {.state = S::SaveRecovery, .activity = kInitializing, .step = &E::StepSaveRecovery,
       .success = S::CheckSerial, .chained = true},
      // No serial number and Yes: the radio is identified again.
      {.state = S::CheckSerial, .activity = kInitializing, .step = &E::StepCheckSerial, .success = S::BootMode,
       .branches = {S::Identify}},
      {.state = S::BootMode, .activity = "Instructing radio to enter FLASH mode", .controls = kShowProgress,
       .step = &E::StepBootMode, .success = S::DownloadFlash},
      // A boot loader that wants the FLASH code signed.
      {.state = S::DownloadFlash, .activity = "Downloading FLASH code to radio", .step = &E::StepDownloadFlash,
       .success = S::ExecuteFlash, .branches = {S::SignFlash}},
      {.state = S::SignFlash, .step = &E::StepSign, .success = S::ExecuteFlash,
       .failureText = "Flash Image Authentication Failure"},
      {.state = S::ExecuteFlash, .activity = "Instructing radio to execute FLASH code", .step = &E::StepExecuteFlash,
       .success = S::SetBaudRate},
      // A rate the radio will not take sends the radio back to its boot loader and identifies it again.
      {.state = S::SetBaudRate, .activity = "Sending baud rate to radio", .controls = kShowTime,
       .step = &E::StepSetBaudRate, .success = S::CheckCompatibility, .failure = S::Identify},
      // The family's first image present; a radio that does not answer runs its FLASH code again.
      {.state = S::CheckCompatibility, .activity = "Checking target for compatibility",
       .step = &E::StepCheckCompatibility,
       .branches = {S::EraseControlA, S::EraseControlB, S::EraseDsp, S::EraseControl, S::EraseDsp501,
                    S::ExecuteFlash}},
      {.state = S::EraseControlA, .activity = kEraseControl, .step = &E::StepErase, .success = S::WriteControlA,
       .image = &Img(k503, 0)},
      {.state = S::EraseControlB, .activity = kEraseControl, .step = &E::StepErase, .success = S::WriteControlB,
       .image = &Img(k503, 1)},
      {.state = S::EraseControl, .activity = kEraseControl, .step = &E::StepErase, .success = S::WriteControl,
       .image = &Img(k501, 0)},
      // A written image without a signature: on to the reboot, or failed where the radio needs one.
      {.state = S::WriteControlA, .activity = "Downloading CONTROL code block 1 to radio", .step = &E::StepWrite,
       .success = S::SignControlA, .branches = {S::RebootRadio}, .image = &Img(k503, 0)},
      // Signed: the family's next image present, or the reboot.
      {.state = S::SignControlA, .step = &E::StepSign, .branches = {S::EraseControlB, S::EraseDsp, S::RebootRadio},
       .image = &Img(k503, 0), .failureText = Img(k503, 0).signFailure},
      {.state = S::WriteControlB, .activity = "Downloading CONTROL code block 2 to radio", .step = &E::StepWrite,
       .success = S::SignControlB, .branches = {S::RebootRadio}, .image = &Img(k503, 1)},
      {.state = S::SignControlB, .step = &E::StepSign, .branches = {S::EraseDsp, S::RebootRadio},
       .image = &Img(k503, 1), .failureText = Img(k503, 1).signFailure},
      {.state = S::WriteControl, .activity = "Downloading CONTROL code to radio", .step = &E::StepWrite,
       .success = S::SignControl, .branches = {S::Failed}, .image = &Img(k501, 0)},
      {.state = S::SignControl, .step = &E::StepSign, .branches = {S::EraseDsp501, S::RebootRadio},
       .image = &Img(k501, 0), .failureText = Img(k501, 0).signFailure},
      {.state = S::EraseDsp, .activity = kEraseDsp, .step = &E::StepErase, .success = S::WriteDsp,
       .image = &Img(k503, 2)},
      {.state = S::EraseDsp501, .activity = kEraseDsp, .step = &E::StepErase, .success = S::WriteDsp501,
       .image = &Img(k501, 1)},
      {.state = S::WriteDsp, .activity = kWriteDsp, .step = &E::StepWrite, .success = S::SignDsp,
       .branches = {S::Failed}, .image = &Img(k503, 2)},
      {.state = S::SignDsp, .step = &E::StepSign, .branches = {S::RebootRadio}, .image = &Img(k503, 2),
       .failureText = Img(k503, 2).signFailure},
      {.state = S::WriteDsp501, .activity = kWriteDsp, .step = &E::StepWrite, .success = S::SignDsp501,
       .branches = {S::Failed}, .image = &Img(k501, 1)},
      {.state = S::SignDsp501, .step = &E::StepSign, .branches = {S::RebootRadio}, .image = &Img(k501, 1),
       .failureText = Img(k501, 1).signFailure},
      {.state = S::RebootRadio, .activity = "Instructing radio to reboot", .step = &E::StepReboot,
       .success = S::AwaitRestart},
      {.state = S::AwaitRestart, .activity = "Completing Update", .controls = kHideStepBar,
       .step = &E::StepAwaitRestart, .success = S::RestoreSerial, .chained = true},
      {.state = S::RestoreSerial, .step = &E::StepRestoreSerial, .success = S::Complete, .chained = true},
      {.state = S::Complete, .step = &E::StepComplete, .success = S::Finished},
      {.state = S::Failed, .step = &E::StepFailed, .success = S::Finished, .failure = S::Finished},
      {.state = S::Finished, .step = &E::StepFinished, .success = S::Finished, .failure = S::Finished},
  };
  static_assert(InStateOrder(kPath), "one row per state, row i for state i");
  if (!IsUpdateState(state)) return nullptr;
  return &kPath[static_cast<int>(state) - kFirstUpdateState];
}

}  // namespace p25
