#include "Sender.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/Frame.h"
#include "app/SocketPath.h"

const char* const kTargetSignature = "application/kalvane";

namespace {

// Closes the socket when the exchange is over.
class Socket {
 public:
  Socket()
      : m_Fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)),
        m_Status(m_Fd < 0 ? StatusFromErrno(errno) : B_OK) {}
  ~Socket() {
    if (m_Fd >= 0) close(m_Fd);
  }
  int Fd() const { return m_Fd; }
  // Why the socket could not be made, or B_OK.
  status_t InitCheck() const { return m_Status; }

 private:
  int m_Fd;
  status_t m_Status;
};

status_t NotRunning(const std::string& path, std::string* error) {
  *error = "kalvane is not running (nothing listens at " + path + ")";
  return B_NAME_NOT_FOUND;
}

// The other end must be the same user: nobody else's process may pose as
// the application.
bool ServerIsOurUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

status_t Connect(const Socket& socket, std::string* error) {
  std::string folder, problem;
  status_t status = socket_folder_for(kTargetSignature, &folder);
  if (status != B_OK) {
    *error = "no socket folder for " + std::string(kTargetSignature);
    return status;
  }
  std::string path = socket_path_in(folder);
  status = check_socket_folder(folder, &problem);
  if (status == B_ENTRY_NOT_FOUND) return NotRunning(path, error);
  if (status != B_OK) {
    *error = problem;
    return status;
  }
  if (socket.InitCheck() != B_OK) {
    *error = "cannot make a socket: " + StatusText(socket.InitCheck());
    return socket.InitCheck();
  }
  sockaddr_un address;
  if ((status = socket_address_for(path, &address, error)) != B_OK) return status;
  if (connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) return NotRunning(path, error);
    status = StatusFromErrno(errno);
    *error = "cannot connect to " + path + ": " + StatusText(status);
    return status;
  }
  if (!ServerIsOurUser(socket.Fd())) {
    *error = "the socket " + path + " belongs to another user; refusing to use it";
    return B_PERMISSION_DENIED;
  }
  return B_OK;
}

}  // namespace

status_t SendRequest(const BMessage& request, bigtime_t timeout, BMessage* reply,
                     std::string* error) {
  Socket socket;
  status_t status = Connect(socket, error);
  if (status != B_OK) return status;

  bigtime_t start = system_time();
  std::string frame;
  status = make_frame(request, &frame);
  if (status == B_OK) status = send_frame(socket.Fd(), frame, timeout);
  if (status == B_OK) {
    bigtime_t left = timeout;
    if (timeout != B_INFINITE_TIMEOUT) left = std::max<bigtime_t>(timeout - (system_time() - start), 1);
    std::string body;
    status = receive_frame(socket.Fd(), &body, left);
    if (status == B_OK) status = reply->Unflatten(body.data(), body.size());
    if (status != B_OK && status != B_TIMED_OUT && status != B_BUSTED_PIPE) {
      *error = "the reply could not be read: " + StatusText(status);
      return status;
    }
  }
  if (status == B_TIMED_OUT) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeout / 1e6);
    *error = std::string("no reply from kalvane within ") + seconds + " seconds";
  } else if (status == B_BUSTED_PIPE) {
    *error = "kalvane closed the connection without a reply";
  } else if (status != B_OK) {
    *error = "Error when sending message to kalvane! (" + StatusText(status) + ")";
  }
  return status;
}
