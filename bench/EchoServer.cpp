/*
 * Runs two echo servers over Unix sockets, each in its own thread, and connects clients to them.
 * EchoServer blocks on one client at a time and reads a frame in two parts, header then body;
 * PollEchoServer takes whatever bytes have come and answers the whole frames among them. Both
 * share the listening set-up and the frame layout. Their destructors wake the thread, join it, and
 * only then close the descriptors it was using.
 */
#include "EchoServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

sockaddr_un AddressOf(const std::string& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
  return Address;
}

// A stream socket may give fewer bytes than asked for, so this reads on until Size is met. False
// means an error or that the other end closed, even in mid-frame.
bool ReadExactly(int Fd, char* Bytes, size_t Size) {
  while (Size > 0) {
    ssize_t Got = read(Fd, Bytes, Size);
    if (Got <= 0) return false;
    Bytes += Got;
    Size -= static_cast<size_t>(Got);
  }
  return true;
}

// MSG_NOSIGNAL turns a vanished client into a false result instead of a SIGPIPE that would end the
// program.
bool WriteExactly(int Fd, const char* Bytes, size_t Size) {
  while (Size > 0) {
    ssize_t Put = send(Fd, Bytes, Size, MSG_NOSIGNAL);
    if (Put <= 0) return false;
    Bytes += Put;
    Size -= static_cast<size_t>(Put);
  }
  return true;
}

// Echoes whole frames (a 4-byte little-endian length, then the body) until
// the client goes.
void EchoFrames(int Fd) {
  std::vector<char> Frame;
  for (;;) {
    unsigned char Header[4];
    if (!ReadExactly(Fd, reinterpret_cast<char*>(Header), 4)) return;
    // Header bytes 05 01 00 00 give 5 + 256 = 261. The top byte is made unsigned before the shift,
    // as 0x80 or more would not fit in an int's positive range.
    uint32_t Size = Header[0] | Header[1] << 8 | Header[2] << 16 | uint32_t(Header[3]) << 24;
    // The buffer outlives the frame, so later frames of the same size or smaller need no new
    // memory.
    Frame.resize(4 + Size);
    std::copy(Header, Header + 4, Frame.begin());
    if (!ReadExactly(Fd, Frame.data() + 4, Size)) return;
    if (!WriteExactly(Fd, Frame.data(), Frame.size())) return;
  }
}

int ListenAt(const std::string& Path, int Flags) {
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | Flags, 0);
  sockaddr_un Address = AddressOf(Path);
  // A socket file left by an earlier run would make bind fail with "address already in use".
  unlink(Path.c_str());
  if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
      listen(Fd, SOMAXCONN) != 0) {
    std::perror("echo server");
    if (Fd >= 0) close(Fd);
    return -1;
  }
  return Fd;
}

// The whole frames at the front of Input, or 0.
size_t WholeFrames(const std::string& Input) {
  size_t At = 0;
  while (Input.size() - At >= 4) {
    const unsigned char* Header = reinterpret_cast<const unsigned char*>(Input.data() + At);
    uint32_t Size = Header[0] | Header[1] << 8 | Header[2] << 16 | uint32_t(Header[3]) << 24;
    // The header has come but not all of its body. With 10 bytes of input and a first body of 2,
    // At moves to 6; if the next header says 3, the 4 bytes left are all header and 6 is returned.
    if (Input.size() - At - 4 < Size) break;
    At += 4 + Size;
  }
  return At;
}

}  // namespace

int ConnectUnixSocket(const std::string& Path) {
  int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return -1;
  sockaddr_un Address = AddressOf(Path);
  if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

// When listening fails no thread starts, and the destructor's tests then skip what was never made.
EchoServer::EchoServer(const std::string& Path) : m_Path(Path) {
  m_ListenFd = ListenAt(Path, 0);
  if (m_ListenFd >= 0) m_Thread = std::thread([this] { Serve(); });
}

EchoServer::~EchoServer() {
  // Waking the blocked accept ends the thread.
  if (m_ListenFd >= 0) shutdown(m_ListenFd, SHUT_RDWR);
  // The join also waits for EchoFrames, which returns when its client goes, so clients must be
  // closed before the server is destroyed.
  if (m_Thread.joinable()) m_Thread.join();
  if (m_ListenFd >= 0) close(m_ListenFd);
  unlink(m_Path.c_str());
}

void EchoServer::Serve() {
  for (;;) {
    int Fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (Fd < 0) return;
    EchoFrames(Fd);
    close(Fd);
  }
}

PollEchoServer::PollEchoServer(const std::string& Path) : m_Path(Path) {
  m_ListenFd = ListenAt(Path, SOCK_NONBLOCK);
  // poll can wait on this descriptor beside the sockets, so the destructor can end a wait that has
  // no time limit.
  m_StopFd = eventfd(0, EFD_CLOEXEC);
  if (m_ListenFd >= 0 && m_StopFd >= 0) m_Thread = std::thread([this] { Serve(); });
}

PollEchoServer::~PollEchoServer() {
  // An eventfd takes writes of 8 bytes, and a count above zero makes it readable.
  uint64_t One = 1;
  if (m_StopFd >= 0 && write(m_StopFd, &One, sizeof One) != sizeof One) std::perror("echo server");
  if (m_Thread.joinable()) m_Thread.join();
  if (m_ListenFd >= 0) close(m_ListenFd);
  if (m_StopFd >= 0) close(m_StopFd);
  unlink(m_Path.c_str());
}

// Entries 0 and 1 are the stop eventfd and the listening socket; each
// client's unanswered bytes are kept beside its entry.
void PollEchoServer::Serve() {
  std::vector<pollfd> Fds{{m_StopFd, POLLIN, 0}, {m_ListenFd, POLLIN, 0}};
  // Two unused strings stand for the stop and listening entries, so that Pending[I] belongs to
  // Fds[I].
  std::vector<std::string> Pending(2);
  char Chunk[65536];
  for (;;) {
    if (poll(Fds.data(), Fds.size(), -1) < 0) continue;
    if (Fds[0].revents != 0) break;
    for (size_t I = 2; I < Fds.size(); I++) {
      if (Fds[I].revents == 0) continue;
      ssize_t Got = recv(Fds[I].fd, Chunk, sizeof Chunk, MSG_DONTWAIT);
      if (Got <= 0) {
        close(Fds[I].fd);
        // poll skips negative descriptors and sets their revents to 0. The entry stays in place
        // because erasing it would shift the later ones away from their Pending strings.
        Fds[I].fd = -1;
        continue;
      }
      Pending[I].append(Chunk, size_t(Got));
      size_t Whole = WholeFrames(Pending[I]);
      if (Whole > 0 && !WriteExactly(Fds[I].fd, Pending[I].data(), Whole)) Fds[I].fd = -1;
      // Keeps the start of an unfinished frame for the next bytes to complete.
      Pending[I].erase(0, Whole);
    }
    if (Fds[1].revents != 0) {
      // Takes every waiting client; the listening socket is non-blocking, so accept4 fails once
      // the queue is empty. Adding entries after the client loop keeps it from reading revents
      // that poll has not filled in.
      for (int Fd; (Fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        Fds.push_back(pollfd{Fd, POLLIN, 0});
        Pending.emplace_back();
      }
    }
  }
  for (size_t I = 2; I < Fds.size(); I++)
    if (Fds[I].fd >= 0) close(Fds[I].fd);
}
