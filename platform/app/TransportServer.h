// The application's scripting socket: the listening socket in the user's
// private folder, the single-launch lock beside it, and the connections.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/LoopSource.h"
#include "support/SupportDefs.h"

class BLooper;
class Connection;

class TransportServer {
 public:
  explicit TransportServer(BLooper* looper);
  ~TransportServer();
  TransportServer(const TransportServer&) = delete;
  TransportServer& operator=(const TransportServer&) = delete;

  // Takes the single-launch lock (B_ALREADY_RUNNING when another instance
  // holds it) and listens, the listening socket and every connection
  // waiting in the epoll set. Problems are explained on standard error.
  status_t Open(const char* signature, int epollFd);
  const std::string& SocketPath() const { return m_SocketPath; }

  // Before the loop waits: accepting again after a pause.
  void BeforeWait(bigtime_t now);
  // After the connections have handled their ready events: takes the new
  // clients, drops the closed connections.
  void AfterEvents();
  // The earliest time a pending reply must have been taken by.
  bigtime_t NextDeadline() const;
  void ExpireDeadlines(bigtime_t now);
  // Gives pending replies until the deadline to go out (used at quit).
  void Flush(bigtime_t deadline);

 private:
  void AcceptConnections();
  // Whether a newcomer may join, closing the longest-silent idle client
  // when every place is taken.
  bool MakeRoom();
  bool PeerIsOurUser(int fd);
  void DropClosed();
  void PauseAccepting();

  // The listening socket's place in the epoll set: readiness is noted,
  // and the clients are taken once the connections' events are handled.
  struct Listener final : LoopSource {
    bool readable = false;
    void Ready(uint32) override { readable = true; }
  };

  // A descriptor held in reserve: out of descriptors, it makes room to
  // take one more client (a user's request to stop things, say).
  void TakeSpareDescriptor();

  BLooper* m_Looper;
  int m_EpollFd = -1;
  int m_ListenFd = -1;
  int m_SpareFd = -1;
  int m_LockFd = -1;
  std::string m_SocketPath;
  std::vector<std::shared_ptr<Connection>> m_Connections;
  // ClosedConnectionCount() when closed connections were last dropped.
  uint64 m_ClosedWhenDropped = 0;
  Listener m_Listener;
  // Out of descriptors: accepting waits a while rather than spinning.
  bigtime_t m_AcceptPausedUntil = 0;
};
