#include "app/SettingsDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/FindDirectory.h"

namespace {

int OpenDirectory(const std::string& DirectoryPath) {
  return open(DirectoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// mkdir of every missing folder along the path, each with Mode.
status_t CreateDirectoryWithParents(const std::string& DirectoryPath, mode_t Mode) {
  for (size_t Slash = DirectoryPath.find('/', 1); ; Slash = DirectoryPath.find('/', Slash + 1)) {
    std::string Prefix = DirectoryPath.substr(0, Slash);
    if (!Prefix.empty() && mkdir(Prefix.c_str(), Mode) != 0 && errno != EEXIST)
      return StatusFromErrno(errno);
    if (Slash == std::string::npos) return B_OK;
  }
}

}  // namespace

std::string FindSettingsDirectoryPath() {
  std::string UserSettingsPath;
  if (find_directory(B_USER_SETTINGS_DIRECTORY, &UserSettingsPath, true) != B_OK ||
      UserSettingsPath.empty())
    return ".";
  return UserSettingsPath + "/QORVKalvane";
}

status_t OpenOrCreateSettingsDirectory(const std::string& DirectoryPath, int* DirectoryFd) {
  *DirectoryFd = OpenDirectory(DirectoryPath);
  if (*DirectoryFd >= 0) return B_OK;
  status_t Status = CreateDirectoryWithParents(DirectoryPath, 0750);
  if (Status != B_OK) return Status;
  *DirectoryFd = OpenDirectory(DirectoryPath);
  return *DirectoryFd >= 0 ? B_OK : StatusFromErrno(errno);
}
