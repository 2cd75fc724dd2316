#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "images/VersionArea.h"

namespace p25 {

// Everything a front end shows of an update, as the engine decides it: the rules of what is visible
// when live in the engine, and each front end only draws this. It starts as the main window is created.
struct UpdateView {
  // The window's display values. The port list is the front end's own: the engine is handed the port.
  std::string ActivityText;
  std::string ErrorText;
  std::string TimeRemainingText;
  std::string BytesRemainingText;
  int32_t selectedBaudIndex = -1;

  int overallPercent = 0;
  int stepPercent = 0;
  bool activityShown = true;
  bool errorShown = true;
  bool overallShown = false;
  bool stepShown = false;
  bool timeShown = false;   // the time-remaining caption and value
  bool bytesShown = false;  // the bytes-remaining caption and value
  bool pictureShown = true;

  std::string buttonCaption = "&Update";
  bool listsEnabled = true;
  // None until start-up lays the version area out.
  std::optional<VersionArea> versions;
  bool pleaseWait = false;
};

}  // namespace p25
