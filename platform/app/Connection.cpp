#include "app/Connection.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/Handler.h"
#include "app/Looper.h"
#include "support/Deadline.h"

namespace {

// The loop thread's alone. SetDeadline keeps the second current.
uint64 g_ClosedConnections = 0;
size_t g_ConnectionsWithDeadline = 0;
uint64 g_ReadsSoFar = 0;

// The place of a read in the order of every connection's reads.
uint64 NextHeardFrom() { return ++g_ReadsSoFar; }

// A reply that nobody sent (B_NO_REPLY) must be taken within this time.
constexpr bigtime_t kNoReplyTimeout = 5000000;
// Buffers up to this size are kept for the next request or reply.
constexpr size_t kKeptBufferSize = 65536;

void ReleaseIfLarge(std::string* buffer) {
  if (buffer->capacity() > kKeptBufferSize) std::string().swap(*buffer);
}

// The reply address of one request: its reply goes back on the connection
// it came from. If the request is destroyed unanswered, the client hears
// B_NO_REPLY, as the platform does.
class RequestReplyTarget : public BReplyTarget {
 public:
  explicit RequestReplyTarget(std::weak_ptr<Connection> connection)
      : m_Connection(std::move(connection)) {}

  ~RequestReplyTarget() override {
    if (!m_Replied) Answer(BMessage(B_NO_REPLY), kNoReplyTimeout);
  }

  status_t DeliverReply(const BMessage& reply, bigtime_t timeout) override {
    if (m_Replied) return B_DUPLICATE_REPLY;
    return Answer(reply, timeout);
  }

  bool IsGone() const override {
    std::shared_ptr<Connection> connection = m_Connection.lock();
    return connection == nullptr || connection->IsClosed();
  }

 private:
  status_t Answer(const BMessage& reply, bigtime_t timeout) {
    m_Replied = true;
    std::shared_ptr<Connection> connection = m_Connection.lock();
    if (connection == nullptr || connection->IsClosed()) return B_BUSTED_PIPE;
    status_t status = connection->QueueReply(reply, timeout);
    connection->RequestFinished();
    return status;
  }

  std::weak_ptr<Connection> m_Connection;
  bool m_Replied = false;
};

}  // namespace

Connection::Connection(int fd, BLooper* looper, int epollFd)
    : m_Fd(fd), m_EpollFd(epollFd), m_Looper(looper), m_LastHeardFrom(NextHeardFrom()) {
  if (m_EpollFd < 0) return;
  if (loop_add(m_EpollFd, m_Fd, EPOLLIN, this))
    m_Registered = EPOLLIN;
  else
    Close();  // a connection the loop cannot hear from
}

Connection::~Connection() { Close(); }

IDLE_PATH uint64 ClosedConnectionCount() { return g_ClosedConnections; }

IDLE_PATH size_t ConnectionsWithDeadline() { return g_ConnectionsWithDeadline; }

void Connection::SetDeadline(bigtime_t deadline) {
  g_ConnectionsWithDeadline += size_t(deadline != B_INFINITE_TIMEOUT);
  g_ConnectionsWithDeadline -= size_t(m_Deadline != B_INFINITE_TIMEOUT);
  m_Deadline = deadline;
}

void Connection::Close() {
  if (m_Fd >= 0) {
    if (m_EpollFd >= 0) loop_remove(m_EpollFd, m_Fd);
    close(m_Fd);
    g_ClosedConnections++;
  }
  m_Fd = -1;
  m_Output.clear();
  SetDeadline(B_INFINITE_TIMEOUT);
}

short Connection::WantedEvents() const {
  if (IsClosed()) return 0;
  if (!m_Output.empty()) return POLLOUT;
  // Only read when the last request is answered and its reply is out, so a
  // client that does not read cannot make the application buffer replies.
  if (m_RequestInFlight || m_CloseWhenWritten) return 0;
  return POLLIN;
}

void Connection::HandleEvents(short revents) {
  if (IsClosed()) return;
  // The epoll set may report what is no longer wanted (see
  // UpdateInterest): only the wanted events and the errors count, as poll
  // would report them.
  short wanted = WantedEvents();
  bool readableUnwanted = (revents & POLLIN) && !(wanted & POLLIN);
  revents &= wanted | POLLERR | POLLHUP | POLLNVAL;
  if (revents & POLLOUT) WritePending();
  if (IsClosed()) return;
  if (revents & POLLIN) {
    ReadRequests();
  } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
    Close();
  }
  UpdateInterest(readableUnwanted);
}

// A request read is mostly answered in the same round of the loop, which
// then wants to read again: so the epoll set keeps waiting for input while
// a request is answered, and is changed only when input actually comes
// meanwhile (a client that sends ahead) or output has to wait. A request
// costs no epoll_ctl that way.
void Connection::UpdateInterest(bool readableUnwanted) {
  if (IsClosed() || m_EpollFd < 0) return;
  uint32 wanted = static_cast<uint32>(WantedEvents());
  if (wanted == 0 && m_Registered == EPOLLIN && !readableUnwanted) return;
  if (wanted == m_Registered) return;
  if (loop_change(m_EpollFd, m_Fd, wanted, this)) m_Registered = wanted;
}

void Connection::ExpireDeadline(bigtime_t now) {
  // A reply cannot be dropped halfway through a stream, so a client that
  // has not taken it in time loses the connection with it.
  if (!IsClosed() && !m_Output.empty() && now >= m_Deadline) Close();
}

void Connection::ReadRequests() {
  char chunk[65536];
  ssize_t got = recv(m_Fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got == 0) {
    // The client sends no more; an answer still owed goes out first.
    m_CloseWhenWritten = true;
    if (!m_RequestInFlight && m_Output.empty()) Close();
    return;
  }
  if (got < 0) {
    if (errno != EAGAIN && errno != EINTR) Close();
    return;
  }
  m_LastHeardFrom = NextHeardFrom();
  m_Reader.Append(chunk, static_cast<size_t>(got));
  TakeFrames();
}

void Connection::TakeFrames() {
  if (m_RequestInFlight || m_CloseWhenWritten || IsClosed()) return;
  uint32 declared = 0;
  switch (m_Reader.Next(&m_Body, &declared)) {
    case FrameReader::kNeedMore:
      return;
    case FrameReader::kTooLarge:
      RefuseFrame(B_BAD_VALUE, "The request of " + std::to_string(declared) +
                                   " bytes is over the limit of " +
                                   std::to_string(kMaxFrameSize) + " bytes");
      return;
    case FrameReader::kFrame:
      break;
  }
  auto request = std::make_unique<BMessage>();
  status_t status = request->Unflatten(m_Body.data(), m_Body.size());
  ReleaseIfLarge(&m_Body);
  if (status != B_OK) {
    RefuseFrame(status, "The request could not be read as a message: " + StatusText(status));
    return;
  }
  m_RequestInFlight = true;
  m_Looper->PostDelivered(std::move(request), -1,
                          std::make_shared<RequestReplyTarget>(weak_from_this()), true);
}

void Connection::RefuseFrame(status_t error, const std::string& text) {
  m_CloseWhenWritten = true;
  QueueReply(not_understood_reply(error, text.c_str()), kNoReplyTimeout);
}

status_t Connection::QueueReply(const BMessage& reply, bigtime_t timeout) {
  if (IsClosed()) return B_BUSTED_PIPE;
  status_t status = make_frame(reply, &m_Frame);
  if (status != B_OK) {
    // The reply itself cannot travel; say so instead of leaving the
    // client waiting.
    std::string text = "The reply could not be sent: " + StatusText(status);
    if (make_frame(not_understood_reply(status, text.c_str()), &m_Frame) != B_OK) return status;
  }
  m_Output += m_Frame;
  ReleaseIfLarge(&m_Frame);
  WritePending();
  // Only output that has to wait for room has a deadline (and a reply
  // mostly goes out at once, so the clock is not read for it).
  if (!IsClosed() && !m_Output.empty()) SetDeadline(std::min(m_Deadline, deadline_after(timeout)));
  UpdateInterest(false);
  return status;
}

void Connection::RequestFinished() {
  m_RequestInFlight = false;
  if (m_Output.empty() && m_CloseWhenWritten)
    Close();
  else if (m_Output.empty())
    TakeFrames();
  UpdateInterest(false);
}

void Connection::WritePending() {
  while (!m_Output.empty() && !IsClosed()) {
    ssize_t done = send(m_Fd, m_Output.data(), m_Output.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      Close();
      return;
    }
    m_Output.erase(0, static_cast<size_t>(done));
  }
  if (IsClosed()) return;
  SetDeadline(B_INFINITE_TIMEOUT);
  if (m_CloseWhenWritten) {
    if (!m_RequestInFlight) Close();
    return;
  }
  // Frames that arrived while the reply was going out.
  TakeFrames();
}
