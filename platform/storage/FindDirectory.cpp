#include "storage/FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "storage/CreateDirectory.h"
#include "storage/Path.h"
#include "storage/TrashDirectory.h"

namespace {

// An XDG directory variable counts only when it holds an absolute path.
bool AbsoluteVariable(const char* Name, std::string* Value) {
  const char* Text = getenv(Name);
  if (Text == nullptr || Text[0] != '/') return false;
  *Value = Text;
  return true;
}

status_t HomeDirectory(std::string* Home) {
  const char* Text = getenv("HOME");
  if (Text != nullptr && *Text != 0) {
    *Home = Text;
    return B_OK;
  }
  long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> Buffer(Size > 0 ? (size_t)Size : 16384);
  passwd Entry;
  passwd* Found = nullptr;
  if (getpwuid_r(geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || Found == nullptr ||
      Found->pw_dir == nullptr || *Found->pw_dir == 0)
    return B_ENTRY_NOT_FOUND;
  *Home = Found->pw_dir;
  return B_OK;
}

status_t UserDirectory(const char* Variable, const char* UnderHome, std::string* Path) {
  if (AbsoluteVariable(Variable, Path)) return B_OK;
  std::string Home;
  status_t Status = HomeDirectory(&Home);
  if (Status != B_OK) return Status;
  *Path = JoinPath(Home, UnderHome);
  return B_OK;
}

}  // namespace

status_t find_directory(directory_which which, std::string* path, bool createIt,
                        const char* volumePath) {
  if (path == nullptr) return B_BAD_VALUE;
  std::string Found;
  status_t Status = B_OK;
  switch (which) {
    case B_USER_SETTINGS_DIRECTORY:
      Status = UserDirectory("XDG_CONFIG_HOME", ".config", &Found);
      break;
    case B_USER_ADDONS_DIRECTORY:
      Status = UserDirectory("XDG_DATA_HOME", ".local/share", &Found);
      break;
    case B_USER_VAR_DIRECTORY:
      Status = UserDirectory("XDG_STATE_HOME", ".local/state", &Found);
      break;
    case B_BEOS_ADDONS_DIRECTORY:
      Found = KALVANE_SYSTEM_DATA_DIR;
      break;
    case B_COMMON_TEMP_DIRECTORY: {
      const char* Temp = getenv("TMPDIR");
      Found = Temp != nullptr && *Temp != 0 ? Temp : "/tmp";
      break;
    }
    case B_TRASH_DIRECTORY:
      // The trash folders are made whenever missing, whatever createIt says.
      Status = volumePath == nullptr ? find_home_trash_directory(&Found)
                                     : find_trash_directory(volumePath, &Found);
      if (Status == B_OK) *path = Found;
      return Status;
    default:
      return B_BAD_VALUE;
  }
  if (Status != B_OK) return Status;
  if (createIt && (Status = create_directory(Found.c_str(), 0700)) != B_OK) return Status;
  *path = Found;
  return B_OK;
}
