#pragma once
#include <string>

namespace p25 {

// Where the recovery files are kept when no folder is chosen: one place for every front end, however
// it was started. P25UPDATE_RECOVERY_DIR names it when set; otherwise the machine-wide folder the
// installed package makes, when this user may write there (Linux: /var/lib/p25update, shared by the
// dialout group; Windows: %ProgramData%\p25update); otherwise the user's own (UserRecoveryFolder).
// Empty when none can be named: the current folder then.
std::string DefaultRecoveryFolder();
// The user's own folder: $XDG_STATE_HOME/p25update/recovery (by default
// ~/.local/state/p25update/recovery); on Windows %LOCALAPPDATA%\p25update\recovery. Empty when the
// environment names no such place.
std::string UserRecoveryFolder();

}  // namespace p25
