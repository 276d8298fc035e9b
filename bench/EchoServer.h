// The baseline of a round trip: a bare Unix-socket server in a thread of
// its own that sends every frame it reads straight back, with nothing in
// between but blocking reads and writes.
#pragma once

#include <string>
#include <thread>

class EchoServer {
 public:
  // Listens at Path; one client at a time.
  explicit EchoServer(const std::string& Path);
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  const std::string& Path() const { return m_Path; }

 private:
  void Serve();

  std::string m_Path;
  int m_ListenFd = -1;
  std::thread m_Thread;
};

// A connected client socket, or -1.
int ConnectUnixSocket(const std::string& Path);
