#include "storage/FindDirectory.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/CreateDirectory.h"
#include "storage/TrashDirectory.h"
#include "storage/UserDirectories.h"

namespace {

// The data directory of the install the running program belongs to: the
// "share" folder beside the program's own folder, which is where the
// install (or the build tree) puts it, else the configured one.
std::string InstallDataDirectory() {
  char Program[4096];
  ssize_t Length = readlink("/proc/self/exe", Program, sizeof Program - 1);
  if (Length > 0) {
    std::string Folder(Program, (size_t)Length);
    Folder.erase(Folder.find_last_of('/') + 1);
    std::string Beside = Folder + "../share";
    struct stat Info;
    if (stat(Beside.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) return Beside;
  }
  return KALVANE_SYSTEM_DATA_DIR;
}

}  // namespace

status_t find_directory(directory_which which, std::string* path, bool createIt,
                        const char* volumePath) {
  if (path == nullptr) return B_BAD_VALUE;
  std::string Found;
  status_t Status = B_OK;
  switch (which) {
    case B_USER_SETTINGS_DIRECTORY:
      Status = find_user_config_home(&Found);
      break;
    case B_USER_ADDONS_DIRECTORY:
      Status = find_user_data_home(&Found);
      break;
    case B_USER_VAR_DIRECTORY:
      Status = find_user_state_home(&Found);
      break;
    case B_BEOS_ADDONS_DIRECTORY:
      Found = InstallDataDirectory();
      break;
    case B_COMMON_TEMP_DIRECTORY:
      if (!absolute_directory_variable("TMPDIR", &Found)) Found = "/tmp";
      break;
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
