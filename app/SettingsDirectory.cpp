#include "app/SettingsDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "storage/CreateDirectory.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

namespace {

int OpenDirectory(const std::string& DirectoryPath) {
  return open(DirectoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string FindSettingsDirectoryPath() {
  std::string UserSettingsPath;
  if (find_directory(B_USER_SETTINGS_DIRECTORY, &UserSettingsPath, true) != B_OK ||
      UserSettingsPath.empty())
    return ".";
  return JoinPath(UserSettingsPath, "QORVKalvane");
}

status_t OpenOrCreateSettingsDirectory(const std::string& DirectoryPath, int* DirectoryFd) {
  *DirectoryFd = OpenDirectory(DirectoryPath);
  if (*DirectoryFd >= 0) return B_OK;
  status_t Status = create_directory(DirectoryPath.c_str(), 0750);
  if (Status != B_OK) return Status;
  *DirectoryFd = OpenDirectory(DirectoryPath);
  return *DirectoryFd >= 0 ? B_OK : StatusFromErrno(errno);
}
