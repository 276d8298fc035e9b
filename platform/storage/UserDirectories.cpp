/*
 * Finds the user's base folders from the environment, falling back to the home folder. The three
 * find functions share UserDirectory, which asks for the home only when the XDG variable does not
 * count, so a missing home does no harm while the variable is set.
 */
#include "storage/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "storage/Path.h"

namespace {

status_t HomeDirectory(std::string* Home) {
  const char* Text = getenv("HOME");
  if (Text != nullptr && *Text != 0) {
    *Home = Text;
    return B_OK;
  }
  long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the size of our own.
  std::vector<char> Buffer(Size > 0 ? (size_t)Size : 16384);
  passwd Entry;
  passwd* Found = nullptr;
  // getpwuid_r returns 0 even for an unknown user; only Found tells.
  if (getpwuid_r(geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) != 0 ||
      Found == nullptr || Found->pw_dir == nullptr || *Found->pw_dir == 0)
    return B_ENTRY_NOT_FOUND;
  *Home = Found->pw_dir;
  return B_OK;
}

status_t UserDirectory(const char* Variable, const char* UnderHome, std::string* Path) {
  if (absolute_directory_variable(Variable, Path)) return B_OK;
  std::string Home;
  status_t Status = HomeDirectory(&Home);
  if (Status != B_OK) return Status;
  *Path = JoinPath(Home, UnderHome);
  return B_OK;
}

}  // namespace

bool absolute_directory_variable(const char* name, std::string* value) {
  const char* Text = getenv(name);
  if (Text == nullptr || Text[0] != '/') return false;
  *value = Text;
  // "/tmp//" is cut to "/tmp"; for "//" the search gives npos, npos + 1 wraps to 0, and the
  // minimum of 1 keeps "/".
  value->erase(std::max<size_t>(value->find_last_not_of('/') + 1, 1));
  return true;
}

status_t find_user_config_home(std::string* path) {
  return UserDirectory("XDG_CONFIG_HOME", ".config", path);
}

status_t find_user_data_home(std::string* path) {
  return UserDirectory("XDG_DATA_HOME", ".local/share", path);
}

status_t find_user_state_home(std::string* path) {
  return UserDirectory("XDG_STATE_HOME", ".local/state", path);
}
