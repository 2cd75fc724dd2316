/*
 * Turns the engine's UpdateView into one ControlState per identified main-window control and
 * writes only the differences to a window. CreatedStates gives the controls as the template
 * creates them. ControlStates copies that list and overlays what the view governs through the
 * States helper, which edits entries by id; the version area is mapped only when the view carries
 * one. ShowView keeps the last list it wrote, hands each old and new pair to Apply, then opens or
 * closes the Please-Wait window when the view asks for a change.
 */
#include "ui/common/ViewControls.h"

#include <algorithm>


namespace p25::ui {

namespace {

// Edits a state list in place by control id; it holds a reference, so the list must outlive it.
class States {
public:
  explicit States(std::vector<ControlState>& states) : states_(states) {}
  ControlState& operator[](int id) { return *const_cast<ControlState*>(Find(states_, id)); }
  void Show(int id, bool shown) { (*this)[id].visible = shown; }
  // Sets text and visibility together from one line, so a hidden line still carries its text.
  void Line(int id, const VersionArea::Line& line) {
    (*this)[id].text = line.text;
    (*this)[id].visible = line.shown;
  }

private:
  std::vector<ControlState>& states_;
};

void MapVersionArea(States& states, const VersionArea& area) {
  // Both families are laid out alike, so one table of ids drives the same steps for each group
  // box.
  const struct {
    const VersionArea::Family& family;
    int group, controlCaption, control, dspCaption, dsp;
  } boxes[] = {
      {area.family503, kIdGroup503, kIdCaption503Control, kIdVersion503Control, kIdCaption503Dsp, kIdVersion503Dsp},
      {area.family501, kIdGroup501, kIdCaption501Control, kIdVersion501Control, kIdCaption501Dsp, kIdVersion501Dsp},
  };
  for (const auto& box : boxes) {
    states.Show(box.group, true);
    // The control caption is always shown; the DSP caption is shown only when the family says so.
    states.Line(box.controlCaption, {true, box.family.controlCaption});
    states.Line(box.dspCaption, {box.family.dspCaptionShown, box.family.dspCaption});
    states.Line(box.control, box.family.control);
    states.Line(box.dsp, box.family.dsp);
  }
  states.Show(kIdCaptionFlash, false);
  states.Line(kIdVersionFlash, area.flash);
  static constexpr int kPathIds[kSlotCount] = {kIdPathFlash, kIdPathControlA, kIdPathControlB,
                                               kIdPathDsp,   kIdPathControl,  kIdPathDsp501};
  // kPathIds follows the slot order of area.paths, so slot i's line goes to the i-th path field.
  for (size_t i = 0; i < kSlotCount; ++i) states.Line(kPathIds[i], area.paths[i]);
  // The captions of an older layout give way to the family boxes.
  for (int id : {kIdCaptionControl1, kIdCaptionControl2, kIdCaptionDspUnnamed, kIdCaptionControl, kIdCaptionDsp})
    states.Show(id, false);
}

}  // namespace

const ControlState* Find(const std::vector<ControlState>& states, int id) {
  auto it = std::find_if(states.begin(), states.end(), [id](const ControlState& s) { return s.id == id; });
  return it == states.end() ? nullptr : &*it;
}

std::vector<ControlState> CreatedStates() {
  std::vector<ControlState> list;
  // Decorations (kNoId) are skipped. Every control starts enabled; a drop list's value starts at
  // -1 (no selection) and every other control's at 0.
  for (const ControlTemplate& control : kMainWindow.controls)
    if (control.id != kNoId)
      list.push_back({control.id, control.kind, control.visible, true, control.text,
                      control.kind == ControlKind::DropList ? -1 : 0});
  return list;
}

std::vector<ControlState> ControlStates(const UpdateView& view) {
  std::vector<ControlState> list = CreatedStates();
  States states(list);
  states.Line(kIdActivityLine, {view.activityShown, view.ActivityText});
  states.Line(kIdErrorLine, {view.errorShown, view.ErrorText});
  states.Show(kIdOverallProgress, view.overallShown);
  states[kIdOverallProgress].value = view.overallPercent;
  states.Show(kIdStepProgress, view.stepShown);
  states[kIdStepProgress].value = view.stepPercent;
  states.Show(kIdTimeCaption, view.timeShown);
  states.Line(kIdTimeValue, {view.timeShown, view.TimeRemainingText});
  states.Show(kIdBytesCaption, view.bytesShown);
  states.Line(kIdBytesValue, {view.bytesShown, view.BytesRemainingText});
  states.Show(kIdPicture, view.pictureShown);
  states[kIdUpdateButton].text = view.buttonCaption;
  states[kIdPortList].enabled = view.listsEnabled;
  states[kIdBaudList].enabled = view.listsEnabled;
  states[kIdBaudList].value = view.selectedBaudIndex;
  // Without versions, the version area keeps the states it was created with.
  if (view.versions) MapVersionArea(states, *view.versions);
  return list;
}

bool ViewWindow::ShowView(const UpdateView& view) {
  // shown_ and this list are both built from the same template in the same order, so index i names
  // the same control in both.
  const std::vector<ControlState> states = ControlStates(view);
  // Only what changed is written: rewriting a control makes it flicker on every tick.
  for (size_t i = 0; i < states.size(); ++i) Apply(shown_[i], states[i]);
  shown_ = states;
  if (view.pleaseWait == pleaseWaitShown_) return true;
  // The flag is set before the open so that a failed open can clear it. For example, if pleaseWait
  // is true and OpenPleaseWait fails, the flag drops back to false and the next view asking for
  // Please-Wait tries again.
  pleaseWaitShown_ = view.pleaseWait;
  if (!view.pleaseWait) {
    ClosePleaseWait();
    return true;
  }
  if (OpenPleaseWait()) return true;
  pleaseWaitShown_ = false;
  return false;
}

}  // namespace p25::ui
