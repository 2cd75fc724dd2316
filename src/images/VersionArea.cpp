/*
 * Turns the catalogue's images and versions into the version area's captions, lines and paths. It
 * records what start-up shows, so that ShowVersion can restore exactly that after HideDisplay has
 * hidden the family not being installed.
 */
#include "images/VersionArea.h"

#include "images/Versions.h"

namespace p25 {

namespace {

VersionArea::Family DescribeFamily(const ImageCatalogue& catalogue, const std::string& version, SlotName control,
                                   SlotName dsp) {
  // A family whose images all carry a .0 version shows one line for all of them.
  const bool oneLine = IsZeroPatchVersion(version, version);
  VersionArea::Family family;
  family.controlCaption = oneLine ? "S/W Version" : "Control S/W Version";
  family.dspCaptionShown = !oneLine;
  // The control line shows only when that control image is present, and the DSP line only when the
  // family does not share one line.
  family.control = {catalogue.HasImage(control), catalogue.Image(control).Version()};
  family.dsp = {!oneLine, catalogue.Image(dsp).Version()};
  return family;
}

}  // namespace

VersionArea::Line& VersionArea::Label(SlotName slot) {
  switch (slot) {
    case SlotName::Flash: return flash;
    // Both 503+ control blocks share one line, so hiding or showing either one changes the other.
    case SlotName::ControlA:
    case SlotName::ControlB: return family503.control;
    case SlotName::Dsp: return family503.dsp;
    case SlotName::Control: return family501.control;
    case SlotName::Dsp501: return family501.dsp;
  }
  return flash;
}

void VersionArea::HideDisplay(SlotName slot) {
  Label(slot).shown = false;
  paths[static_cast<size_t>(slot)].shown = false;
}

void VersionArea::ShowVersion(SlotName slot) {
  const auto index = static_cast<size_t>(slot);
  if (labelAtStart[index]) Label(slot).shown = true;
  if (pathAtStart[index]) paths[index].shown = true;
}

VersionArea DescribeVersionArea(const ImageCatalogue& catalogue, std::optional<ImageFamily> installing) {
  const CarriedVersions& versions = catalogue.Versions();
  VersionArea area;
  area.family503 = DescribeFamily(catalogue, versions.family503, SlotName::ControlA, SlotName::Dsp);
  area.family501 = DescribeFamily(catalogue, versions.family501, SlotName::Control, SlotName::Dsp501);
  area.flash = {false, catalogue.Image(SlotName::Flash).Version()};
  for (const SlotInfo& info : kSlotTable) {
    const ImageSlot& image = catalogue.Image(info.slot);
    const auto index = static_cast<size_t>(info.slot);
    // Only an image read from a file has a path worth showing.
    area.paths[index] = {image.FileBacked(), image.FileBacked() ? image.Path() : std::string()};
    // Recorded before any hiding below, so these hold the start-up state that ShowVersion
    // restores, not the state during an update.
    area.labelAtStart[index] = area.Label(info.slot).shown;
    area.pathAtStart[index] = area.paths[index].shown;
  }
  if (installing) {
    // Hides every image of the other family; installing 501, for example, hides controlA, controlB
    // and dsp.
    const ImageFamily other = *installing == ImageFamily::Family503 ? ImageFamily::Family501 : ImageFamily::Family503;
    for (SlotName slot : ImageCatalogue::FamilyOrder(other)) area.HideDisplay(slot);
  }
  return area;
}

}  // namespace p25
