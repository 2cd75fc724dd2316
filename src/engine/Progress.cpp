/*
 * Turns the images' word counters into bytes (two per word) and sums them over the FLASH code and
 * the family being installed. The same sums feed the overall percent and the time-left estimate,
 * and StepPercent covers a single step.
 */
#include "engine/Progress.h"

#include <cstdio>

#include "images/Catalogue.h"
#include "images/LoadModule.h"

namespace p25 {

int64_t ImageBytes(const ImageCatalogue& catalogue, SlotName slot) {
  const LoadModule* image = catalogue.Image(slot).Module();
  // Widened to 64 bits before doubling: 30000 words give 60000 bytes.
  return image != nullptr ? int64_t{image->TotalWords()} * 2 : 0;
}

int64_t ImageBytesRemaining(const ImageCatalogue& catalogue, SlotName slot) {
  const LoadModule* image = catalogue.Image(slot).Module();
  return image != nullptr ? int64_t{image->RemainingWords()} * 2 : 0;
}

// family501 chooses Control and Dsp501, otherwise ControlA, ControlB and Dsp. With a family of
// 100000 bytes, FLASH code of 20000 and 30000 bytes left overall, the percent is 90000*100/120000
// = 75.
UpdateProgress ComputeProgress(const ImageCatalogue& catalogue, bool family501) {
  UpdateProgress progress;
  int64_t familyTotal = 0;
  auto add = [&](SlotName slot) {
    familyTotal += ImageBytes(catalogue, slot);
    progress.familyBytesRemaining += ImageBytesRemaining(catalogue, slot);
  };
  if (family501) {
    add(SlotName::Control);
    add(SlotName::Dsp501);
  } else {
    add(SlotName::ControlA);
    add(SlotName::ControlB);
    add(SlotName::Dsp);
  }
  progress.familyBytesDone = familyTotal - progress.familyBytesRemaining;
  const int64_t grandTotal = familyTotal + ImageBytes(catalogue, SlotName::Flash);
  progress.bytesRemaining = progress.familyBytesRemaining + ImageBytesRemaining(catalogue, SlotName::Flash);
  progress.percent =
      grandTotal > 0 ? static_cast<int32_t>((grandTotal - progress.bytesRemaining) * 100 / grandTotal) : 0;
  return progress;
}

// Only the family's pace is used, and only once more than 5000 bytes of it are done. With 60 s
// elapsed, 6000 bytes done and 12000 left, 120 s remain: "2 mins  0 sec".
std::string EstimateText(int64_t elapsedSeconds, const UpdateProgress& progress) {
  if (progress.familyBytesDone <= 5000 || elapsedSeconds <= 0) return {};
  // 64-bit: long updates on slow lines overflow 32 bits here.
  const int64_t remaining = elapsedSeconds * progress.familyBytesRemaining / progress.familyBytesDone;
  const long minutes = static_cast<long>(remaining / 60);
  const long seconds = static_cast<long>(remaining % 60);
  char text[64];
  std::snprintf(text, sizeof text, "%ld %s  %ld %s", minutes, minutes > 1 ? "mins" : "min", seconds,
                seconds > 1 ? "secs" : "sec");
  return text;
}

int StepPercent(int64_t total, int64_t remaining) {
  // A zero total gives 0 rather than a division by zero.
  return total > 0 ? static_cast<int>((total - remaining) * 100 / total) : 0;
}

}  // namespace p25
