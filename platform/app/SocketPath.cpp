/*
 * Turns an application signature into a per-user folder and a Unix socket address, and accepts the
 * folder only when it is private to the user. The folder is chosen first, then made and checked,
 * and the socket path inside it is finally packed into an address. No state is kept between the
 * calls.
 */
#include "app/SocketPath.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "storage/Path.h"
#include "storage/UserDirectories.h"

status_t socket_folder_for(const char* signature, std::string* folder) {
  if (signature == nullptr || folder == nullptr) return B_BAD_VALUE;
  const char* slash = std::strrchr(signature, '/');
  std::string name = slash != nullptr ? slash + 1 : signature;
  // The name becomes a single path component, so a signature ending in '/' is refused, as are the
  // dot names, which would lead to the base folder itself or its parent.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(" \t\n") != std::string::npos)
    return B_BAD_VALUE;
  std::string runtime;
  if (absolute_directory_variable("XDG_RUNTIME_DIR", &runtime))
    *folder = JoinPath(runtime, name);
  else
    *folder = "/tmp/" + name + "-" + std::to_string(getuid());
  return B_OK;
}

std::string socket_path_in(const std::string& folder) { return folder + "/socket"; }

status_t socket_address_for(const std::string& path, sockaddr_un* address, std::string* problem) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  // The terminating zero must fit as well: with the 108-byte sun_path of Linux, 107 characters is
  // the longest path accepted.
  if (path.size() >= sizeof address->sun_path) {
    if (problem) *problem = "the socket path " + path + " is too long";
    return B_NAME_TOO_LONG;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return B_OK;
}

status_t check_socket_folder(const std::string& folder, std::string* problem) {
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) {
    int error = errno;
    if (problem) *problem = "cannot examine the folder " + folder + ": " + std::strerror(error);
    return StatusFromErrno(error);
  }
  std::string wrong;
  if (!S_ISDIR(info.st_mode))
    wrong = "is not a directory";
  else if (info.st_uid != getuid())
    wrong = "belongs to another user";
  else if ((info.st_mode & 07777) != 0700)
    wrong = "does not have mode 0700";
  if (wrong.empty()) return B_OK;
  if (problem) *problem = "the folder " + folder + " " + wrong + "; refusing to use it";
  return B_PERMISSION_DENIED;
}

status_t prepare_socket_folder(const std::string& folder, std::string* problem) {
  // EEXIST is no failure here, because the check below decides whether the folder already there is
  // acceptable.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    int error = errno;
    if (problem) *problem = "cannot make the folder " + folder + ": " + std::strerror(error);
    return StatusFromErrno(error);
  }
  return check_socket_folder(folder, problem);
}
