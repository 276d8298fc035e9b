#include "util/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "storage/FindDirectory.h"
#include "storage/MoveEntry.h"
#include "storage/Node.h"
#include "storage/Path.h"
#include "storage/TrashInfo.h"

const char* const kAttrOriginalPath = "_trk/original_path";

namespace {

// Candidate destinations are at most this long, terminator included.
const int kCandidatePathSize = 1023;

// True when no entry of any kind is at Path; false with *Status set when the
// question cannot be answered.
bool EntryIsFree(const char* Path, status_t* Status) {
  struct stat Info;
  if (lstat(Path, &Info) == 0) {
    *Status = B_OK;
    return false;
  }
  *Status = errno == ENOENT ? B_OK : StatusFromErrno(errno);
  return *Status == B_OK;
}

bool StartsWith(const std::string& Text, const std::string& Prefix) {
  return strncmp(Text.c_str(), Prefix.c_str(), Prefix.size()) == 0;
}

bool IsDirectory(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// True when the absolute Path lies inside the files/ folder of some
// freedesktop Trash (a "files" folder with an "info" folder beside it).
// Only there does the attribute mean that the item is thrown away: a file
// manager that puts an item back leaves the attribute on it.
bool IsInsideATrash(const std::string& Path) {
  for (std::string Folder = ParentPath(Path); Folder.size() > 1; Folder = ParentPath(Folder))
    if (LeafName(Folder) == "files" && IsDirectory(JoinPath(ParentPath(Folder), "info")))
      return true;
  return false;
}

// The longest name an item may have in files/: its info entry adds
// ".trashinfo", and the info entry's name must fit a file name too.
const size_t kMaxTrashName = NAME_MAX - 10;

// The name for the nr-th try: "leaf", then "leaf 1", "leaf 2"... A leaf
// too long for that is shortened, at a character boundary, so that the
// name with its number fits.
std::string TrashName(const std::string& Leaf, int32 nr) {
  std::string Number = nr == 0 ? std::string() : " " + std::to_string(nr);
  std::string Base = Leaf;
  if (Base.size() + Number.size() > kMaxTrashName) {
    size_t Cut = kMaxTrashName - Number.size();
    while (Cut > 0 && (static_cast<unsigned char>(Base[Cut]) & 0xC0) == 0x80) Cut--;
    Base.resize(Cut);
  }
  return Base + Number;
}

}  // namespace

status_t trash(const char* f) {
  if (f == nullptr || *f == 0) return B_BAD_VALUE;

  // The Trash of f's volume.
  std::string TrashPath;
  status_t Status = find_directory(B_TRASH_DIRECTORY, &TrashPath, false, f);
  if (Status != B_OK) return Status;

  // The item itself, unless it is already thrown away.
  BNode Node(f);
  if ((Status = Node.InitCheck()) != B_OK) return Status;
  if (StartsWith(f, TrashPath)) return HAIKU_EALREADY;

  // Its former absolute path; a relative f is checked against the Trash
  // again in that form.
  std::string FormerPath, Leaf;
  if ((Status = GetEntryPath(f, &FormerPath, &Leaf)) != B_OK) return Status;
  if (StartsWith(FormerPath, TrashPath)) return HAIKU_EALREADY;
  attr_info Info;
  if (Node.GetAttrInfo(kAttrOriginalPath, &Info) == B_OK && IsInsideATrash(FormerPath))
    return HAIKU_EALREADY;

  // The Trash directory.
  struct stat TrashInfo;
  if (stat(TrashPath.c_str(), &TrashInfo) != 0) return StatusFromErrno(errno);
  if (!S_ISDIR(TrashInfo.st_mode)) return B_NOT_A_DIRECTORY;

  // The first free name: "leaf", then "leaf 1", "leaf 2"... Its info
  // entry is made first and exclusively, so no other program can take the
  // name; the move never replaces anything.
  for (int32 nr = 0; nr < INT32_MAX; nr++) {
    char Candidate[kCandidatePathSize];
    int Length = snprintf(Candidate, sizeof Candidate, "%s/%s", TrashPath.c_str(),
                          TrashName(Leaf, nr).c_str());
    if (Length < 0 || Length >= kCandidatePathSize) return B_NAME_TOO_LONG;
    if (!EntryIsFree(Candidate, &Status)) {
      if (Status != B_OK) return Status;
      continue;
    }
    const char* Name = Candidate + TrashPath.size() + 1;
    Status = create_trash_info(TrashPath.c_str(), Name, FormerPath.c_str());
    if (Status == B_FILE_EXISTS) continue;
    if (Status != B_OK) return Status;

    Status = move_entry(FormerPath.c_str(), Candidate);
    if (Status != B_OK) {
      remove_trash_info(TrashPath.c_str(), Name);
      if (Status == B_FILE_EXISTS) continue;  // taken since the check
      return Status;
    }

    // The former path goes with the node, which has moved along.
    ssize_t Written =
        Node.WriteAttr(kAttrOriginalPath, B_STRING_TYPE, 0, FormerPath.c_str(), FormerPath.size() + 1);
    if (Written < 0) return (status_t)Written;
    return B_OK;
  }
  return B_ERROR;
}
