#include "storage/FindDirectory.h"

#include <cstdlib>

#include "storage/CreateDirectory.h"
#include "storage/TrashDirectory.h"
#include "storage/UserDirectories.h"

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
