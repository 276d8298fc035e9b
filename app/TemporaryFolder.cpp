/*
 * Picks the per-user folder from the setting and the environment, then makes it or checks the one
 * already there. Choosing a path touches no file, so it has to go through PrepareTemporaryFolder
 * before use.
 */
#include "app/TemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/CreateDirectory.h"
#include "storage/Path.h"

namespace {

constexpr const char* kFolderName = "QORVKalvane";

// The variable's value when it is an absolute path, else empty.
std::string AbsoluteVariable(const char* Name) {
  const char* Value = getenv(Name);
  return Value != nullptr && Value[0] == '/' ? Value : "";
}

}  // namespace

// The first non-empty base wins: with no setting and TMPDIR=/var/tmp, XDG_RUNTIME_DIR no longer
// matters. The /tmp fallback carries the user id, since several users share that folder.
std::string CommandsTemporaryFolder(const std::string& UserSetting) {
  for (const std::string& Base :
       {UserSetting, AbsoluteVariable("TMPDIR"), AbsoluteVariable("XDG_RUNTIME_DIR")})
    if (!Base.empty()) return JoinPath(Base, kFolderName);
  return std::string("/tmp/") + kFolderName + "-" + std::to_string(getuid());
}

status_t PrepareTemporaryFolder(const std::string& Folder, std::string* Problem) {
  struct stat Info;
  // lstat looks at a link itself, so a link to a directory fails the S_ISDIR test below.
  if (lstat(Folder.c_str(), &Info) != 0) {
    status_t Status = create_directory(Folder.c_str(), 0700);
    // Fills Info for the new folder too, which then passes through the same type, owner and mode
    // tests.
    if (Status == B_OK && lstat(Folder.c_str(), &Info) != 0) Status = StatusFromErrno(errno);
    if (Status != B_OK) {
      *Problem = "can't make the temporary folder " + Folder + ": " + StatusText(Status);
      return Status;
    }
  }
  std::string Wrong;
  if (!S_ISDIR(Info.st_mode))
    Wrong = "is not a directory";
  else if (Info.st_uid != getuid())
    Wrong = "belongs to another user";
  if (!Wrong.empty()) {
    *Problem = "the temporary folder " + Folder + " " + Wrong + "; refusing to use it";
    return B_PERMISSION_DENIED;
  }
  // 07777 takes in the set-id and sticky bits, so a mode of 01700 is also reset to 0700.
  if ((Info.st_mode & 07777) != 0700) {
    if (chmod(Folder.c_str(), 0700) != 0) {
      *Problem = "can't make the temporary folder " + Folder + " private: " + strerror(errno);
      return StatusFromErrno(errno);
    }
    fprintf(stderr, "QORVKalvane made the temporary folder %s private to its user (mode 0700).\n",
            Folder.c_str());
  }
  return B_OK;
}
