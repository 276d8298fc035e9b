// One client connection of the scripting socket: it reads request frames,
// one request at a time, and writes their replies without ever blocking
// the loop. It keeps its own place in the loop's epoll set.
#pragma once

#include <memory>
#include <string>

#include "app/Frame.h"
#include "app/LoopSource.h"
#include "app/Message.h"

class BLooper;

// How many connections of this process have closed so far: whoever keeps
// a request of a client can tell from it whether any client has gone.
uint64 ClosedConnectionCount();
// How many connections have a reply going out, and so a deadline: while
// there is none, nobody need look for the earliest.
size_t ConnectionsWithDeadline();

class Connection final : public LoopSource, public std::enable_shared_from_this<Connection> {
 public:
  // With an epoll set, the connection waits in it for what it needs next;
  // without one (-1), HandleEvents is called by whoever polls it.
  Connection(int fd, BLooper* looper, int epollFd = -1);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int Fd() const { return m_Fd; }
  bool IsClosed() const { return m_Fd < 0; }
  // Open, with no request being answered and no reply going out.
  bool IsIdle() const { return !IsClosed() && !m_RequestInFlight && m_Output.empty(); }
  // When the client last sent anything (or connected), as a place in the
  // order of every connection's reads: of two connections, the one with
  // the smaller was heard from longer ago. (Counting costs no clock read
  // per request.)
  uint64 LastHeardFrom() const { return m_LastHeardFrom; }
  // The poll events this connection waits for now.
  short WantedEvents() const;
  void HandleEvents(short revents);
  void Ready(uint32 events) override { HandleEvents(static_cast<short>(events)); }
  // When the pending output must have been taken, or B_INFINITE_TIMEOUT.
  bigtime_t Deadline() const { return m_Deadline; }
  // Closes the connection when its pending output is overdue.
  void ExpireDeadline(bigtime_t now);

  // Queues a reply frame; the client must take it within the timeout.
  status_t QueueReply(const BMessage& reply, bigtime_t timeout);
  // The request in flight has its answer; the next one may be read.
  void RequestFinished();
  void Close();

 private:
  void ReadRequests();
  void TakeFrames();
  void RefuseFrame(status_t error, const std::string& text);
  void WritePending();
  void UpdateInterest(bool readableUnwanted);
  void SetDeadline(bigtime_t deadline);

  int m_Fd;
  int m_EpollFd;
  // What the epoll set waits for on m_Fd (see UpdateInterest).
  uint32 m_Registered = 0;
  BLooper* m_Looper;
  FrameReader m_Reader;
  // The last request's body and the last reply's frame: kept, so that
  // their buffers serve the next ones.
  std::string m_Body;
  std::string m_Frame;
  std::string m_Output;
  bigtime_t m_Deadline = B_INFINITE_TIMEOUT;
  uint64 m_LastHeardFrom;
  bool m_RequestInFlight = false;
  bool m_CloseWhenWritten = false;
};
