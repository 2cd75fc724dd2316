#pragma once
#include <array>
#include <optional>
#include <string>

#include "images/Catalogue.h"

namespace p25 {

// What the main window's version area shows, as data: per family box its CONTROL caption, whether its
// DSP caption shows, and its version lines; per image whether the path of its file shows. Front ends
// and the engine put it on screen; the catalogue never touches a window.
struct VersionArea {
  struct Line {
    bool shown = false;
    std::string text;
  };
  struct Family {
    // "S/W Version" when the family's images all carry a .0 version and share one line.
    std::string controlCaption;
    bool dspCaptionShown = false;
    std::string dspCaption = "DSP S/W Version:";
    Line control;  // "503+": blocks A and B share this line, which shows block A's version
    Line dsp;
  };
  Family family503;
  Family family501;
  Line flash;  // the FLASH code's version is never shown
  std::array<Line, kSlotCount> paths;  // in SlotName order

  // The slot's path field and version label give way: the family an update does not install.
  void HideDisplay(SlotName slot);
  // The slot's version label shows again, as at start-up, and so does its path when the image was read
  // from a file: when an update ends or is stopped. A label start-up hides (an image not carried, a
  // one-line family's DSP line, the FLASH code) stays hidden.
  void ShowVersion(SlotName slot);
  // The line that shows the slot's version; "controlA" and "controlB" share one.
  Line& Label(SlotName slot);

  // What ShowVersion brings back, per slot in SlotName order; set by DescribeVersionArea.
  std::array<bool, kSlotCount> labelAtStart{};
  std::array<bool, kSlotCount> pathAtStart{};
};

// The version area for the catalogue's images and carried versions. While an update installs a family,
// HideDisplay has hidden the other family's version lines and paths (its box and captions stay).
VersionArea DescribeVersionArea(const ImageCatalogue& catalogue,
                                std::optional<ImageFamily> installing = std::nullopt);

}  // namespace p25
