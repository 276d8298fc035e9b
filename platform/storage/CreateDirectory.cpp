#include "storage/CreateDirectory.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

status_t MakeOne(const std::string& Path, mode_t Mode) {
  if (mkdir(Path.c_str(), Mode) == 0) return B_OK;
  int Error = errno;
  struct stat Info;
  if (Error == EEXIST && stat(Path.c_str(), &Info) == 0)
    return S_ISDIR(Info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
  return StatusFromErrno(Error);
}

}  // namespace

status_t create_directory(const char* path, mode_t mode) {
  if (path == nullptr || *path == 0) return B_BAD_VALUE;
  const std::string Path = path;
  // Each parent in turn, from the top; a slash at the very start or end
  // does not make a step of its own.
  for (size_t Slash = Path.find('/', 1); Slash != std::string::npos; Slash = Path.find('/', Slash + 1)) {
    if (Path[Slash - 1] == '/') continue;
    status_t Status = MakeOne(Path.substr(0, Slash), mode);
    if (Status != B_OK) return Status;
  }
  return MakeOne(Path, mode);
}
