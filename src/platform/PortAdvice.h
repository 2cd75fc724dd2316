#pragma once
#include <cstdint>
#include <string>

namespace p25 {

// Why the system refused to open a port, in words a technician can act on, to follow the system's own
// text ("": nothing to add). device: the device that was opened.
std::string PortRefusalAdvice(uint32_t systemCode, const std::string& device);

}  // namespace p25
