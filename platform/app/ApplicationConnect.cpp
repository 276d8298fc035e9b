/*
 * Turns an application's signature into a connected Unix stream socket. The folder is worked out
 * and checked before a socket is made; the socket is then connected and its peer's user tested. A
 * failing step ends the call with its status, and *fd is written only once all have passed.
 */
#include "app/ApplicationConnect.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/SocketPath.h"

namespace {

status_t NotRunning(const std::string& path, std::string* error) {
  *error = "nothing listens at " + path;
  return B_NAME_NOT_FOUND;
}

// The other end must be the same user: nobody else's process may pose as
// the application.
bool ServerIsOurUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // A failed getsockopt counts as another user, so the connection is refused rather than used
  // unchecked.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

status_t ConnectSocket(int fd, const std::string& path, std::string* error) {
  sockaddr_un address;
  status_t status = socket_address_for(path, &address, error);
  if (status != B_OK) return status;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // No socket file (ENOENT) or a file without a listener (ECONNREFUSED) gets the same answer as
    // a missing folder.
    if (errno == ENOENT || errno == ECONNREFUSED) return NotRunning(path, error);
    status = StatusFromErrno(errno);
    *error = "cannot connect to " + path + ": " + StatusText(status);
    return status;
  }
  if (!ServerIsOurUser(fd)) {
    *error = "the socket " + path + " belongs to another user; refusing to use it";
    return B_PERMISSION_DENIED;
  }
  return B_OK;
}

}  // namespace

status_t connect_to_application(const char* signature, int* fd, std::string* error) {
  std::string folder, problem;
  status_t status = socket_folder_for(signature, &folder);
  if (status != B_OK) {
    *error = "no socket folder for " + std::string(signature);
    return status;
  }
  const std::string path = socket_path_in(folder);
  status = check_socket_folder(folder, &problem);
  if (status == B_ENTRY_NOT_FOUND) return NotRunning(path, error);
  if (status != B_OK) {
    *error = problem;
    return status;
  }
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socketFd < 0) {
    status = StatusFromErrno(errno);
    *error = "cannot make a socket: " + StatusText(status);
    return status;
  }
  status = ConnectSocket(socketFd, path, error);
  if (status != B_OK) {
    // ConnectSocket leaves the descriptor open when it fails; on success it passes to the caller.
    close(socketFd);
    return status;
  }
  *fd = socketFd;
  return B_OK;
}
