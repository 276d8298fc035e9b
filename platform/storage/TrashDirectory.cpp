#include "storage/TrashDirectory.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/CreateDirectory.h"
#include "storage/Path.h"
#include "storage/UserDirectories.h"

namespace {

const mode_t kTrashMode = 0700;

std::string UserIdText() { return std::to_string(geteuid()); }

// A real directory (not a link to one) owned by the user.
bool IsOwnDirectory(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == geteuid();
}

// Makes the user's trash folder at Root and its files/ and info/ where
// missing, checks that each is the user's own, and puts the canonical
// files/ path into FilesPath.
status_t PrepareUserTrash(const std::string& Root, std::string* FilesPath) {
  if (!IsOwnDirectory(Root)) {
    if (mkdir(Root.c_str(), kTrashMode) != 0) return StatusFromErrno(errno);
    if (!IsOwnDirectory(Root)) {
      // A file system without Unix owners: not a trash we can trust.
      rmdir(Root.c_str());
      return B_NOT_ALLOWED;
    }
  }
  for (const char* Name : {"files", "info"}) {
    std::string Folder = JoinPath(Root, Name);
    if (mkdir(Folder.c_str(), kTrashMode) != 0 && errno != EEXIST) return StatusFromErrno(errno);
    if (!IsOwnDirectory(Folder)) return B_NOT_A_DIRECTORY;
  }
  return CanonicalPath(JoinPath(Root, "files"), FilesPath);
}

// The device of Path, or of its nearest existing ancestor.
status_t DeviceOf(std::string Path, dev_t* Device) {
  struct stat Info;
  while (stat(Path.c_str(), &Info) != 0) {
    if (errno != ENOENT || Path == "/" || Path == ".") return StatusFromErrno(errno);
    Path = ParentPath(Path);
  }
  *Device = Info.st_dev;
  return B_OK;
}

// The mount point of the file system holding the entry at ItemPath: the
// highest folder above it on the same device.
status_t MountPointOf(const char* ItemPath, dev_t Device, std::string* TopDirectory) {
  std::string Folder;
  status_t Status = CanonicalPath(ParentPath(ItemPath), &Folder);
  if (Status != B_OK) return Status;
  struct stat Info;
  if (stat(Folder.c_str(), &Info) != 0) return StatusFromErrno(errno);
  if (Info.st_dev != Device) return B_CROSS_DEVICE_LINK;  // the item is itself a mount point
  while (Folder != "/") {
    std::string Parent = ParentPath(Folder);
    if (stat(Parent.c_str(), &Info) != 0 || Info.st_dev != Device) break;
    Folder = Parent;
  }
  *TopDirectory = Folder;
  return B_OK;
}

}  // namespace

status_t find_home_trash_directory(std::string* filesPath) {
  std::string DataHome;
  status_t Status = find_user_data_home(&DataHome);
  if (Status == B_OK) Status = create_directory(DataHome.c_str(), kTrashMode);
  if (Status != B_OK) return Status;
  return PrepareUserTrash(JoinPath(DataHome, "Trash"), filesPath);
}

status_t find_top_directory_trash(const char* topDirectory, std::string* filesPath) {
  if (topDirectory == nullptr || filesPath == nullptr) return B_BAD_VALUE;
  // The administrator's shared ".Trash", only when it is a real sticky folder.
  std::string Shared = JoinPath(topDirectory, ".Trash");
  struct stat Info;
  if (lstat(Shared.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && (Info.st_mode & S_ISVTX)) {
    if (PrepareUserTrash(JoinPath(Shared, UserIdText()), filesPath) == B_OK) return B_OK;
  }
  // Otherwise the user's own ".Trash-UID".
  return PrepareUserTrash(JoinPath(topDirectory, ".Trash-" + UserIdText()), filesPath);
}

status_t find_trash_directory(const char* itemPath, std::string* filesPath) {
  if (itemPath == nullptr || *itemPath == 0 || filesPath == nullptr) return B_BAD_VALUE;
  struct stat Item;
  if (lstat(itemPath, &Item) != 0) return StatusFromErrno(errno);

  std::string DataHome;
  status_t Status = find_user_data_home(&DataHome);
  if (Status != B_OK) return Status;
  dev_t HomeDevice = 0;
  if ((Status = DeviceOf(DataHome, &HomeDevice)) != B_OK) return Status;
  if (Item.st_dev == HomeDevice) return find_home_trash_directory(filesPath);

  std::string TopDirectory;
  if ((Status = MountPointOf(itemPath, Item.st_dev, &TopDirectory)) != B_OK) return Status;
  return find_top_directory_trash(TopDirectory.c_str(), filesPath);
}

std::string trash_top_directory(const std::string& filesPath) {
  std::string Root = ParentPath(filesPath);
  std::string Uid = UserIdText();
  if (LeafName(Root) == ".Trash-" + Uid) return ParentPath(Root);
  if (LeafName(Root) == Uid && LeafName(ParentPath(Root)) == ".Trash") return ParentPath(ParentPath(Root));
  return "";
}
