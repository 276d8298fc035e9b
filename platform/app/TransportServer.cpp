#include "app/TransportServer.h"

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "app/Connection.h"
#include "app/SocketPath.h"
#include "support/Deadline.h"

namespace {

// At most this many clients at once; when all places are taken, the one
// that has been silent longest makes room for a newcomer.
constexpr size_t kMaxConnections = 256;
// How long accepting pauses when the process has no descriptor left.
constexpr bigtime_t kAcceptPause = 1000000;

void Complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  std::fflush(stderr);
}

}  // namespace

TransportServer::TransportServer(BLooper* looper) : m_Looper(looper) {}

TransportServer::~TransportServer() {
  m_Connections.clear();
  if (m_ListenFd >= 0) {
    loop_remove(m_EpollFd, m_ListenFd);
    close(m_ListenFd);
    unlink(m_SocketPath.c_str());
  }
  if (m_LockFd >= 0) close(m_LockFd);
  if (m_SpareFd >= 0) close(m_SpareFd);
}

IDLE_PATH void TransportServer::TakeSpareDescriptor() {
  if (m_SpareFd < 0) m_SpareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

status_t TransportServer::Open(const char* signature, int epollFd) {
  m_EpollFd = epollFd;
  std::string folder, problem;
  status_t status = socket_folder_for(signature, &folder);
  if (status != B_OK) {
    Complain(std::string("no socket folder for the signature \"") + (signature ? signature : "") + "\"");
    return status;
  }
  status = prepare_socket_folder(folder, &problem);
  if (status != B_OK) {
    Complain(problem);
    return status;
  }

  // Single launch: the lock is held for as long as this instance lives.
  std::string lockPath = folder + "/lock";
  m_LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_LockFd < 0) {
    status = StatusFromErrno(errno);
    Complain("cannot open " + lockPath + ": " + StatusText(status));
    return status;
  }
  if (flock(m_LockFd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? B_ALREADY_RUNNING : StatusFromErrno(errno);

  m_SocketPath = socket_path_in(folder);
  sockaddr_un address;
  if ((status = socket_address_for(m_SocketPath, &address, &problem)) != B_OK) {
    Complain(problem);
    return status;
  }
  unlink(m_SocketPath.c_str());  // left over by an instance that died
  m_ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_ListenFd < 0 ||
      bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_ListenFd, SOMAXCONN) != 0 || !loop_add(m_EpollFd, m_ListenFd, EPOLLIN, &m_Listener)) {
    status = StatusFromErrno(errno);
    Complain("cannot listen on " + m_SocketPath + ": " + StatusText(status));
    if (m_ListenFd >= 0) close(m_ListenFd);
    m_ListenFd = -1;
    return status;
  }
  TakeSpareDescriptor();
  return B_OK;
}

IDLE_PATH void TransportServer::BeforeWait(bigtime_t now) {
  TakeSpareDescriptor();  // again, once a client has gone
  if (m_AcceptPausedUntil != 0 && now >= m_AcceptPausedUntil) {
    m_AcceptPausedUntil = 0;
    loop_change(m_EpollFd, m_ListenFd, EPOLLIN, &m_Listener);
  }
}

void TransportServer::AfterEvents() {
  if (m_Listener.readable) {
    m_Listener.readable = false;
    AcceptConnections();
  }
  DropClosed();
}

// The listening socket stays readable while clients wait, so it leaves
// the epoll set's waiting until the pause is over.
void TransportServer::PauseAccepting() {
  m_AcceptPausedUntil = system_time() + kAcceptPause;
  loop_change(m_EpollFd, m_ListenFd, 0, &m_Listener);
}

void TransportServer::AcceptConnections() {
  for (;;) {
    int fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && errno == EMFILE && m_SpareFd >= 0) {
      close(m_SpareFd);  // its number is the newcomer's
      m_SpareFd = -1;
      continue;
    }
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        Complain("no descriptor left for a new connection; accepting again in a second");
        PauseAccepting();
      }
      return;  // EAGAIN: none left
    }
    if (!PeerIsOurUser(fd) || !MakeRoom()) {
      close(fd);
      continue;
    }
    auto connection = std::make_shared<Connection>(fd, m_Looper, m_EpollFd);
    if (!connection->IsClosed()) m_Connections.push_back(std::move(connection));
  }
}

bool TransportServer::MakeRoom() {
  if (m_Connections.size() < kMaxConnections) return true;
  DropClosed();
  if (m_Connections.size() < kMaxConnections) return true;
  // Clients that connect and then send nothing (or half a request) must
  // not lock everyone else out.
  Connection* quietest = nullptr;
  for (const auto& connection : m_Connections)
    if (connection->IsIdle() &&
        (quietest == nullptr || connection->LastHeardFrom() < quietest->LastHeardFrom()))
      quietest = connection.get();
  if (quietest == nullptr) return false;
  quietest->Close();
  DropClosed();
  return true;
}

bool TransportServer::PeerIsOurUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    Complain("refused a connection whose user could not be told");
    return false;
  }
  if (peer.uid == getuid()) return true;
  Complain("refused a connection from user " + std::to_string(peer.uid) + " (process " +
           std::to_string(peer.pid) + "); only user " + std::to_string(getuid()) +
           " may script this application");
  return false;
}

// Only a round in which some connection closed walks the list.
IDLE_PATH void TransportServer::DropClosed() {
  if (ClosedConnectionCount() == m_ClosedWhenDropped) return;
  m_ClosedWhenDropped = ClosedConnectionCount();
  std::erase_if(m_Connections, [](const auto& connection) { return connection->IsClosed(); });
}

// Only while some reply is going out are the connections walked.
IDLE_PATH bigtime_t TransportServer::NextDeadline() const {
  bigtime_t deadline = m_AcceptPausedUntil != 0 ? m_AcceptPausedUntil : B_INFINITE_TIMEOUT;
  if (ConnectionsWithDeadline() == 0) return deadline;
  for (const auto& connection : m_Connections) deadline = std::min(deadline, connection->Deadline());
  return deadline;
}

IDLE_PATH void TransportServer::ExpireDeadlines(bigtime_t now) {
  if (ConnectionsWithDeadline() > 0)
    for (const auto& connection : m_Connections) connection->ExpireDeadline(now);
  DropClosed();
}

void TransportServer::Flush(bigtime_t deadline) {
  for (;;) {
    std::vector<pollfd> fds;
    for (const auto& connection : m_Connections)
      if (connection->WantedEvents() & POLLOUT) fds.push_back(pollfd{connection->Fd(), POLLOUT, 0});
    bigtime_t now = system_time();
    if (fds.empty() || deadline <= now) return;
    if (poll(fds.data(), fds.size(), poll_timeout_until(deadline, now)) <= 0) return;
    for (const auto& connection : m_Connections)
      for (const pollfd& entry : fds)
        if (entry.fd == connection->Fd() && entry.revents != 0) connection->HandleEvents(entry.revents);
  }
}
