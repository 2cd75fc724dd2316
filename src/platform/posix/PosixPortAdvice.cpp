#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PortAdvice.h"
#include "platform/SystemInfo.h"

namespace p25 {

namespace {

// What a user who may not open the device has to do. Serial devices belong to a group (dialout on
// Debian) whose members may use them; a login started before the user joined it is still refused.
std::string PermissionAdvice(const std::string& device) {
  const passwd* account = getpwuid(geteuid());
  const std::string user = account != nullptr ? account->pw_name : "$USER";
  std::string group = "dialout";
  struct stat info {};
  if (!device.empty() && stat(device.c_str(), &info) == 0) {
    const bool groupMayUse = info.st_gid != 0 && (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
    const struct group* owner = getgrgid(info.st_gid);
    group = owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
    if (!groupMayUse)
      return ": user " + user + " may not use " + device + " and neither may its group " + group +
             "; ask the administrator to give " + user + " access to it";
  }
  const std::string what = device.empty() ? "serial ports" : device;
  return ": this login of user " + user + " is not in the group " + group + ", which may use " + what +
         ". Add the user to it with 'sudo usermod -aG " + group + " " + user + "', then log out and log in again";
}

}  // namespace

std::string PortRefusalAdvice(uint32_t systemCode, const std::string& device) {
  if (systemCode == EACCES || systemCode == EPERM) return PermissionAdvice(device);
  if (systemCode == EWOULDBLOCK || systemCode == EBUSY) return PortHolderAdvice(device);
  if (systemCode == ENOENT) return ": there is no such device; check the cable and the port name (p25update-cli --list-ports lists the ports present)";
  return {};
}

}  // namespace p25
