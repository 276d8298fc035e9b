/*
 * Writes and removes the info entry that pairs with a trashed item. create_trash_info claims the
 * name by creating the entry, then writes a text whose path is made relative and percent-encoded.
 * A failed write takes the entry away again, so a name is not left claimed by half an entry.
 */
#include "storage/TrashInfo.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "storage/Path.h"
#include "storage/TrashDirectory.h"

namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// The path as the entry records it: relative to the top folder of a trash
// on another file system, absolute in the home trash.
std::string RecordedPath(const std::string& FilesPath, const std::string& OriginalPath) {
  std::string Top = trash_top_directory(FilesPath);
  if (Top.empty()) return OriginalPath;
  // The closing slash keeps "/media/usb2/a" from matching a top folder "/media/usb"; "/" already
  // ends in one.
  std::string Prefix = Top == "/" ? "/" : Top + "/";
  if (OriginalPath.compare(0, Prefix.size(), Prefix) != 0) return OriginalPath;
  return OriginalPath.substr(Prefix.size());
}

// Goes on after short writes and signals; a write of 0 bytes counts as failure, so the loop cannot
// spin.
bool WriteAll(int Fd, const std::string& Text) {
  size_t Done = 0;
  while (Done < Text.size()) {
    ssize_t Count = write(Fd, Text.data() + Done, Text.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) return false;
    Done += (size_t)Count;
  }
  return true;
}

}  // namespace

std::string trash_info_encode(const std::string& path) {
  std::string Result;
  // Unsigned, so that a byte such as 0xC3 becomes "%C3" and is not sign-extended.
  for (unsigned char c : path) {
    if (KeptAsIs(c)) {
      Result += (char)c;
    } else {
      char Escape[4];
      snprintf(Escape, sizeof Escape, "%%%02X", c);
      Result += Escape;
    }
  }
  return Result;
}

std::string trash_info_text(const std::string& path, const tm& deletionTime) {
  char Date[32];
  strftime(Date, sizeof Date, "%Y-%m-%dT%H:%M:%S", &deletionTime);
  return "[Trash Info]\nPath=" + trash_info_encode(path) + "\nDeletionDate=" + Date + "\n";
}

std::string trash_info_path(const char* filesPath, const char* name) {
  return JoinPath(JoinPath(ParentPath(filesPath), "info"), std::string(name) + ".trashinfo");
}

status_t create_trash_info(const char* filesPath, const char* name, const char* originalPath) {
  if (filesPath == nullptr || name == nullptr || originalPath == nullptr) return B_BAD_VALUE;
  std::string InfoPath = trash_info_path(filesPath, name);
  // O_EXCL makes the check and the claim of the name one step, so two callers cannot both get it.
  int Fd = open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0) return StatusFromErrno(errno);

  time_t Now = time(nullptr);
  tm LocalNow;
  localtime_r(&Now, &LocalNow);
  bool Written = WriteAll(Fd, trash_info_text(RecordedPath(filesPath, originalPath), LocalNow));
  // Saved at once, because close and unlink may change errno.
  int Error = errno;
  if (close(Fd) != 0 && Written) {
    Written = false;
    Error = errno;
  }
  if (!Written) {
    // Frees the name for another try.
    unlink(InfoPath.c_str());
    return Error != 0 ? StatusFromErrno(Error) : B_IO_ERROR;
  }
  return B_OK;
}

status_t remove_trash_info(const char* filesPath, const char* name) {
  if (filesPath == nullptr || name == nullptr) return B_BAD_VALUE;
  if (unlink(trash_info_path(filesPath, name).c_str()) != 0) return StatusFromErrno(errno);
  return B_OK;
}
