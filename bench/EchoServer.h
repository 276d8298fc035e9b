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

// The baseline of many clients: one thread serving every connection
// through poll(), reading what each sent and echoing its whole frames
// back, as a single-threaded event loop at its barest would.
class PollEchoServer {
 public:
  explicit PollEchoServer(const std::string& Path);
  ~PollEchoServer();
  PollEchoServer(const PollEchoServer&) = delete;
  PollEchoServer& operator=(const PollEchoServer&) = delete;

  const std::string& Path() const { return m_Path; }

 private:
  void Serve();

  std::string m_Path;
  int m_ListenFd = -1;
  int m_StopFd = -1;
  std::thread m_Thread;
};

// A connected client socket, or -1.
int ConnectUnixSocket(const std::string& Path);
