// The application's scripting socket: the listening socket in the user's
// private folder, the single-launch lock beside it, and the connections.
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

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
  // holds it) and listens. Problems are explained on standard error.
  status_t Open(const char* signature);
  const std::string& SocketPath() const { return m_SocketPath; }

  // Adds the descriptors to poll, then handles what poll reported for
  // them; fds[first...] must be the entries AddPollFds added.
  void AddPollFds(std::vector<pollfd>* fds);
  void HandlePollFds(const std::vector<pollfd>& fds, size_t first);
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

  // A descriptor held in reserve: out of descriptors, it makes room to
  // take one more client (a user's request to stop things, say).
  void TakeSpareDescriptor();

  BLooper* m_Looper;
  int m_ListenFd = -1;
  int m_SpareFd = -1;
  int m_LockFd = -1;
  std::string m_SocketPath;
  std::vector<std::shared_ptr<Connection>> m_Connections;
  size_t m_PolledConnections = 0;  // how many AddPollFds listed
  // Out of descriptors: accepting waits a while rather than spinning.
  bigtime_t m_AcceptPausedUntil = 0;
  bool m_ListenPolled = false;
};
