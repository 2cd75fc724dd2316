#include <windows.h>

#include "platform/PortAdvice.h"

namespace p25 {

std::string PortRefusalAdvice(uint32_t systemCode, const std::string&) {
  // Windows refuses a port that another program holds with "access denied".
  if (systemCode == ERROR_ACCESS_DENIED || systemCode == ERROR_SHARING_VIOLATION)
    return ": another program is using the port; close it and try again";
  if (systemCode == ERROR_FILE_NOT_FOUND || systemCode == ERROR_PATH_NOT_FOUND)
    return ": there is no such port on this computer; check the port name (COM1 to COM10)";
  return {};
}

}  // namespace p25
