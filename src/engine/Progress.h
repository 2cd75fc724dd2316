#pragma once
// How far an update has come, from the images' own counters, and the estimate of what is left: plain
// functions, so their arithmetic is tested without an update.
#include <cstdint>
#include <string>

namespace p25 {

class ImageCatalogue;
enum class SlotName;

// An image's size and what is left of it to write, in bytes; 0 for a slot with no image.
int64_t ImageBytes(const ImageCatalogue& catalogue, SlotName slot);
int64_t ImageBytesRemaining(const ImageCatalogue& catalogue, SlotName slot);

// Overall and family progress of the update.
struct UpdateProgress {
  int32_t percent = 0;
  int64_t bytesRemaining = 0;
  int64_t familyBytesRemaining = 0;
  int64_t familyBytesDone = 0;
};

// The progress over the FLASH code and the images of the family being installed.
UpdateProgress ComputeProgress(const ImageCatalogue& catalogue, bool family501);

// The time-remaining text ("2 mins  0 sec") once enough of the family is written to judge the pace;
// empty before.
std::string EstimateText(int64_t elapsedSeconds, const UpdateProgress& progress);

// A step's percent from its total and what is left of it.
int StepPercent(int64_t total, int64_t remaining);

}  // namespace p25
