// The one recovery folder: the same for every start, named by the environment, never the current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/RecoveryFolder.h"

namespace p25 {
namespace {

TEST(RecoveryFolder, SharedFolderWhenWritableElseTheUsersStateFolder) {
  ::unsetenv("P25UPDATE_RECOVERY_DIR");
  ::setenv("XDG_STATE_HOME", "/state", 1);
  EXPECT_EQ(UserRecoveryFolder(), "/state/p25update/recovery");
  const bool shared = ::access("/var/lib/p25update", W_OK | X_OK) == 0;
  EXPECT_EQ(DefaultRecoveryFolder(), shared ? "/var/lib/p25update" : "/state/p25update/recovery");
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(UserRecoveryFolder(), "/home/tech/.local/state/p25update/recovery");
  ::setenv("P25UPDATE_RECOVERY_DIR", "/chosen", 1);
  EXPECT_EQ(DefaultRecoveryFolder(), "/chosen");
}

}  // namespace
}  // namespace p25
