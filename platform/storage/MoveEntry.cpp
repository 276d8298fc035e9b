/*
 * Moves an entry with the kernel's exclusive rename, turning to separate steps only when that call
 * reports EINVAL.
 */
#include "storage/MoveEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The fallback where the file system refuses RENAME_NOREPLACE.
status_t MoveByHand(const char* from, const char* to) {
  struct stat Info;
  if (lstat(from, &Info) != 0) return StatusFromErrno(errno);
  if (!S_ISDIR(Info.st_mode)) {
    // link fails with EEXIST when the name is taken, so it tests and claims the destination in one
    // step.
    if (link(from, to) != 0) return StatusFromErrno(errno);
    if (unlink(from) == 0) return B_OK;
    status_t Status = StatusFromErrno(errno);
    // Takes the new name back, so the entry keeps just its original one.
    unlink(to);
    return Status;
  }
  if (lstat(to, &Info) == 0) return B_FILE_EXISTS;
  if (errno != ENOENT) return StatusFromErrno(errno);
  return rename(from, to) == 0 ? B_OK : StatusFromErrno(errno);
}

}  // namespace

status_t move_entry(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return B_OK;
  if (errno == EINVAL) return MoveByHand(from, to);
  return StatusFromErrno(errno);
}
