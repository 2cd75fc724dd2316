// The images on the path: the catalogue as the steps reach it, preparing it for an update, erasing, writing
// and signing each image of the family, the reboot and the wait for the radio's return.
#include <array>

#include "images/Catalogue.h"
#include "images/LoadModule.h"
#include "images/ModuleSignature.h"
#include "engine/UpdateEngine.h"
#include "platform/Clock.h"
#include "radio/RadioLink.h"

namespace p25 {

// Erases exactly the bytes the slot's image will fill, from its start address for ImageBytes (two
// per word); a slot with no image fails the same way as a refused erase, with only the link's own
// text as the detail.
StepResult UpdateEngine::StepErase(const PathRow& row) {
  const SlotName slot = row.image->slot;
  LoadModule* const image = Image(slot);
  if (image == nullptr || !link_.EraseFlash(image->StartAddress(), static_cast<uint32_t>(ImageBytes(catalogue_, slot))))
    return StepResult::Failure(FailureDetail::LinkTextOnly());
  return StepResult::Success();
}

// Writes at most kBlocksPerTick blocks per call, so one tick moves only part of an image and
// StepWrite returns Again until nothing is left. Each block is tried up to kWriteTries times. ok
// starts true, so a tick that reads no block is not a failure by itself; the check after the loop
// decides that.
bool UpdateEngine::WriteImageBlocks(SlotName slot, std::string& readFailure) {
  std::array<uint8_t, kBlockCapacity> buffer{};
  bool ok = true;
  int64_t bytesThisTick = 0;
  LoadModule* const image = Image(slot);
  // A null image skips the loop, and ImageBytesRemaining gives 0 for it, so the call then succeeds
  // with nothing written.
  for (int blocksLeft = kBlocksPerTick; image != nullptr && blocksLeft > 0; --blocksLeft) {
    uint32_t address = 0;
    const int n = image->ReadBlock(buffer.data(), kBlockCapacity, address);
    if (n <= 0) break;
    bytesThisTick += n;
    for (int attempt = 0; attempt < kWriteTries; ++attempt) {
      ok = link_.WriteFlash(address, n, buffer.data());
      // Once the device is lost, the remaining tries would only fail again, so they are skipped.
      if (ok || link_.DeviceLost()) break;
    }
    if (!ok) break;
  }
  const int64_t remaining = ImageBytesRemaining(catalogue_, slot);
  // Bytes are still due but none could be read this tick: without this failure StepWrite would
  // answer Again on every tick and never finish.
  if (ok && remaining > 0 && bytesThisTick <= 0) {
    readFailure = "Failed to read " + UpperName(slot) + " image";
    ok = false;
  }
  // The step's progress: for a 1000-word image with 600 words left, total 2000 and remaining 1200
  // give StepPercent 40.
  SetStepProgress(ImageBytes(catalogue_, slot), remaining);
  return ok;
}

StepResult UpdateEngine::StepWrite(const PathRow& row) {
  const FamilyImage& image = *row.image;
  std::string readFailure;
  if (!WriteImageBlocks(image.slot, readFailure))
    return StepResult::Failure(readFailure.empty() ? FailureDetail::LinkTextOnly() : FailureDetail(readFailure));
  // The image is written once its own counter reaches 0; the signature is checked only then.
  if (ImageBytesRemaining(catalogue_, image.slot) > 0) return StepResult::Again();
  if (Signature(image.slot) != nullptr) return StepResult::Success();
  // Written but with no signature to send: the radio will not run it. Say so rather than nothing.
  if (image.unsigned_ == UpdateState::Failed)
    return StepResult::Failure(FailureDetail(ImageCatalogue::SignatureUnavailableText(image.slot)));
  // Each row names the state an image with no signature leads to; Failed there means the update
  // stops with the catalogue's text.
  return StepResult::To(image.unsigned_);
}

// Walks this family's image table in order and answers the erase state of the first present image
// after the given one. When there is none, or the slot is not in the table, the next state is
// RebootRadio.
UpdateState UpdateEngine::AfterSign(const FamilyImage& image) const {
  int count = 0;
  const FamilyImage* const family = FamilyImages(family501, count);
  bool after = false;
  for (int i = 0; i < count; ++i) {
    if (after && Present(family[i].slot)) return family[i].erase;
    if (family[i].slot == image.slot) after = true;
  }
  return UpdateState::RebootRadio;
}

StepResult UpdateEngine::StepReboot(const PathRow&) {
  const bool rebooted = link_.Reboot();
  // The wait notice opens even when the reboot request failed, and a failure to show it is
  // reported before the link's error.
  if (!OpenPleaseWait()) return StepResult::Failure(FailureDetail("Failed to display wait warning"));
  if (!rebooted) return StepResult::Failure(FailureDetail::LinkTextOnly());
  link_.CloseComms();
  clock_.PauseMs(kRebootPauseMs);
  // The radio comes back at the first rate in kBaudRates, so the port is reopened at that rate
  // after the pause.
  if (!link_.OpenComms(port_.device, kBaudRates[0])) return StepResult::Failure(FailureDetail("Failed to open port"));
  host_.StartTimer(kRebootWatchdogTimer, kRebootWatchdogPeriodMs);
  // The flag lets StopWatchdog know the reboot watchdog timer is running.
  watchdogRunning_ = true;
  return StepResult::Success();
}

StepResult UpdateEngine::StepAwaitRestart(const PathRow&) {
  std::string esn;
  // Until the radio answers the poll and gives its ESN the step repeats, and the watchdog keeps
  // running.
  if (!link_.PollForOk() || !link_.ReadEsn(esn)) return StepResult::Again();
  // This ESN is the one the restore step then uses to find the recovery file.
  radioEsn = esn;
  StopWatchdog();
  return StepResult::Success();
}

StepResult UpdateEngine::StepComplete(const PathRow&) {
  ClosePleaseWait();
  link_.CloseComms();
  view_.buttonCaption = "&OK";
  outcome_ = UpdateOutcome::Completed;
  observer_->UpdateCompleted(*this);
  return StepResult::Success();
}


LoadModule* UpdateEngine::Image(SlotName slot) const { return catalogue_.Image(slot).Module(); }

ModuleSignature* UpdateEngine::Signature(SlotName slot) const { return catalogue_.Signature(slot).Signature(); }

std::string UpdateEngine::UpperName(SlotName slot) const { return catalogue_.Image(slot).UpperName(); }

// Three passes: reload every image slot, reload every signature slot, then rewind each image and
// signature that is present. The first failure ends the step with its own text.
StepResult UpdateEngine::StepPrepareImages(const PathRow&) {
  for (SlotName slot : {SlotName::Flash, SlotName::ControlA, SlotName::ControlB, SlotName::Control, SlotName::Dsp,
                        SlotName::Dsp501}) {
    if (std::string failure; !catalogue_.Image(slot).SlotReload(failure))
      return StepResult::Failure(FailureDetail(failure));
  }
  for (SlotName slot : {SlotName::Flash, SlotName::ControlA, SlotName::ControlB, SlotName::Dsp, SlotName::Dsp501,
                        SlotName::Control}) {
    if (std::string failure; !catalogue_.Signature(slot).SlotReload(failure))
      return StepResult::Failure(FailureDetail(failure));
  }
  struct Reset {
    SlotName slot;
    bool signature;
    const char* failure;
  };
  // Each entry pairs one slot's image or signature with the failure text shown if its rewind
  // fails.
  static constexpr Reset kResets[] = {
      {SlotName::Flash, false, "Failed to reset FLASH file resource"},
      {SlotName::Flash, true, "Failed to reset FLASH Signature file resource"},
      {SlotName::ControlA, false, "Failed to reset CONTROL file resource"},
      {SlotName::ControlA, true, "Failed to reset CONTROL Signature file resource"},
      {SlotName::ControlB, false, "Failed to reset CONTROL file resource"},
      {SlotName::ControlB, true, "Failed to reset CONTROL2 Signature file resource"},
      {SlotName::Control, false, "Failed to reset 501 CONTROL file resource"},
      {SlotName::Control, true, "Failed to reset 501 Control Signature file resource"},
      {SlotName::Dsp, false, "Failed to reset 503 DSP file resource"},
      {SlotName::Dsp, true, "Failed to reset DSP Signature file resource"},
      {SlotName::Dsp501, false, "Failed to reset 501 DSP file resource"},
      {SlotName::Dsp501, true, "Failed to reset 501 DSP Sig File Resource"},
  };
  for (const Reset& reset : kResets) {
    bool ok = true;
    if (reset.signature) {
      // A slot with no image or signature loaded has nothing to rewind and passes.
      if (ModuleSignature* signature = Signature(reset.slot)) ok = signature->Rewind();
    } else if (LoadModule* image = Image(reset.slot)) {
      ok = image->Rewind();
    }
    if (!ok) return StepResult::Failure(FailureDetail(reset.failure));
  }
  return StepResult::Success();
}

}  // namespace p25
