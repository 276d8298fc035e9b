#include "EchoServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

sockaddr_un AddressOf(const std::string& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
  return Address;
}

bool ReadExactly(int Fd, char* Bytes, size_t Size) {
  while (Size > 0) {
    ssize_t Got = read(Fd, Bytes, Size);
    if (Got <= 0) return false;
    Bytes += Got;
    Size -= static_cast<size_t>(Got);
  }
  return true;
}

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
    uint32_t Size = Header[0] | Header[1] << 8 | Header[2] << 16 | uint32_t(Header[3]) << 24;
    Frame.resize(4 + Size);
    std::copy(Header, Header + 4, Frame.begin());
    if (!ReadExactly(Fd, Frame.data() + 4, Size)) return;
    if (!WriteExactly(Fd, Frame.data(), Frame.size())) return;
  }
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

EchoServer::EchoServer(const std::string& Path) : m_Path(Path) {
  m_ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un Address = AddressOf(Path);
  unlink(Path.c_str());
  if (m_ListenFd < 0 ||
      bind(m_ListenFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
      listen(m_ListenFd, 4) != 0) {
    std::perror("echo server");
    return;
  }
  m_Thread = std::thread([this] { Serve(); });
}

EchoServer::~EchoServer() {
  // Waking the blocked accept ends the thread.
  if (m_ListenFd >= 0) shutdown(m_ListenFd, SHUT_RDWR);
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
