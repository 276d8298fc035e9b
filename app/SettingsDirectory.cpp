/*
 * Works out where the settings live and keeps a second instance off the same folder. The folder
 * path found first is the input of the other functions: one follows links from it to the real
 * settings file, another opens or creates the folder, and locking builds on that opening to place
 * its lock file inside. Failures to open or lock return as status codes.
 */
#include "app/SettingsDirectory.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <sys/file.h>

#include <cerrno>
#include <cstdio>

#include "app/SettingsFormat.h"
#include "storage/CreateDirectory.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

namespace {

constexpr const char* kLockFileName = "QORVKalvane.lock";
// As many links as the kernel follows in one path.
constexpr int kMostLinksFollowed = 40;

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

std::string FindSettingsFilePath(const std::string& DirectoryPath) {
  std::string Path = DirectoryPath + "/" + kSettingsFileName;
  // The bound also ends a cycle of links; the path reached by then is returned.
  for (int Followed = 0; Followed < kMostLinksFollowed; Followed++) {
    char Target[PATH_MAX];
    ssize_t Length = readlink(Path.c_str(), Target, sizeof Target - 1);
    if (Length <= 0) break;  // not a link (or gone): this is the file
    std::string Next(Target, size_t(Length));
    // A relative target counts from the link's own folder: "/a/S" leading to "d/T" gives "/a/d/T".
    Path = Next[0] == '/' ? Next : Path.substr(0, Path.rfind('/') + 1) + Next;
  }
  return Path;
}

status_t OpenOrCreateSettingsDirectory(const std::string& DirectoryPath, int* DirectoryFd) {
  *DirectoryFd = OpenDirectory(DirectoryPath);
  if (*DirectoryFd >= 0) return B_OK;
  status_t Status = create_directory(DirectoryPath.c_str(), 0750);
  if (Status != B_OK) return Status;
  *DirectoryFd = OpenDirectory(DirectoryPath);
  // A folder that was created can still fail to open, so errno here is the second open's.
  return *DirectoryFd >= 0 ? B_OK : StatusFromErrno(errno);
}

status_t LockSettingsDirectory(const std::string& DirectoryPath, int* LockFd) {
  *LockFd = -1;
  int DirectoryFd = -1;
  status_t Status = OpenOrCreateSettingsDirectory(DirectoryPath, &DirectoryFd);
  if (Status == B_OK) {
    // Read-only: flock needs no more, and the folder's file system can
    // still be remounted read-only.
    *LockFd = openat(DirectoryFd, kLockFileName, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Taken before close, which may change errno.
    if (*LockFd < 0) Status = StatusFromErrno(errno);
    close(DirectoryFd);
  }
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
  if (Status == B_OK && flock(*LockFd, LOCK_EX | LOCK_NB) != 0)
    Status = errno == EWOULDBLOCK ? B_ALREADY_RUNNING : StatusFromErrno(errno);
  if (Status == B_OK) return B_OK;

  if (Status == B_ALREADY_RUNNING)
    fprintf(stderr, "QORVKalvane is already running on the settings folder \"%s\".\n",
            DirectoryPath.c_str());
  else
    fprintf(stderr, "QORVKalvane can't lock the settings folder \"%s\": %s.\n",
            DirectoryPath.c_str(), StatusText(Status).c_str());
  // Open here when flock failed; the caller gets -1, not a closed descriptor.
  if (*LockFd >= 0) close(*LockFd);
  *LockFd = -1;
  return Status;
}
