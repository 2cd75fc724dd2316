#pragma once
// The one mapping of the engine's view onto the main window's controls, for both windows and the tests.
#include <string>
#include <vector>

#include "engine/UpdateView.h"
#include "ui/common/WindowDescription.h"

namespace p25::ui {

struct ControlState {
  int id;
  ControlKind kind;
  bool visible;
  bool enabled;
  std::string text;  // buttons, texts, group boxes and path fields
  int value;         // a progress bar's percent (0 to 100), a list's selection (-1: none)

  bool operator==(const ControlState&) const = default;
};

// Every control of the main window with an id, in template order, as the window is created.
std::vector<ControlState> CreatedStates();

// Every control of the main window with an id, in template order, as the view has it; what the view
// does not govern stays as the window was created.
std::vector<ControlState> ControlStates(const UpdateView& view);

// The state of one control in such a list, or null.
const ControlState* Find(const std::vector<ControlState>& states, int id);

// A main window showing the engine's views: each control whose state changed, and the Please-Wait
// window opened or closed when the view says so. The window says how each is done.
class ViewWindow {
public:
  virtual ~ViewWindow() = default;
  // False when the Please-Wait window could not open.
  virtual bool OpenPleaseWait() = 0;
  virtual void ClosePleaseWait() = 0;

protected:
  // False when the Please-Wait window could not open.
  bool ShowView(const UpdateView& view);
  virtual void Apply(const ControlState& before, const ControlState& now) = 0;

private:
  std::vector<ControlState> shown_ = CreatedStates();  // what the controls show
  bool pleaseWaitShown_ = false;
};

}  // namespace p25::ui
