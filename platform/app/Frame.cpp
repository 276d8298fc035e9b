/*
 * Cuts a byte stream into length-prefixed messages, and sends or receives one such message with a
 * time limit. make_frame builds the bytes that send_frame writes, and receive_frame reads the same
 * layout back from a descriptor. FrameReader does the receiving half for a caller that gets bytes
 * in arbitrary pieces: it appends them, then calls Next until it stops answering kFrame. The
 * blocking helpers wait in poll before each non-blocking transfer, so the deadline bounds every
 * wait.
 */
#include "app/Frame.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/Deadline.h"

namespace {

// The caller must have made sure of four bytes. Going through uint8 keeps a byte of 0x80 or more
// from being sign-extended: 01 02 00 00 reads as 1 + 2 * 256 = 513.
uint32 ReadLength(const std::string& bytes) {
  const auto* p = reinterpret_cast<const uint8*>(bytes.data());
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// Waits until fd is ready for events or the deadline passes.
status_t WaitFor(int fd, short events, bigtime_t deadline) {
  for (;;) {
    // The clock is read again on each pass, so signals that interrupt poll do not stretch the
    // wait.
    bigtime_t now = system_time();
    if (deadline <= now) return B_TIMED_OUT;
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, poll_timeout_until(deadline, now));
    // An error or a hang-up also counts as ready; the recv or send that follows reports it.
    if (ready > 0) return B_OK;
    if (ready < 0 && errno != EINTR) return StatusFromErrno(errno);
  }
}

// Reads exactly size bytes.
status_t ReceiveExactly(int fd, std::string* out, size_t size, bigtime_t deadline) {
  out->clear();
  char chunk[65536];
  while (out->size() < size) {
    status_t status = WaitFor(fd, POLLIN, deadline);
    if (status != B_OK) return status;
    // Asking for no more than what is missing leaves the bytes of a following frame in the socket.
    size_t want = std::min(sizeof chunk, size - out->size());
    ssize_t got = recv(fd, chunk, want, MSG_DONTWAIT);
    if (got == 0) return B_BUSTED_PIPE;
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return StatusFromErrno(errno);
    }
    out->append(chunk, static_cast<size_t>(got));
  }
  return B_OK;
}

}  // namespace

// The message is flattened in place behind its header, so a frame string
// kept from one reply to the next needs no allocation.
status_t make_frame(const BMessage& message, std::string* frame) {
  ssize_t needed = message.FlattenedSize();
  // A negative size is an error code and is passed on as one.
  if (needed < 0) return status_t(needed);
  if (size_t(needed) > kMaxFrameSize) return B_BUFFER_OVERFLOW;
  uint32 size = static_cast<uint32>(needed);
  frame->resize(kFrameHeaderSize + size);
  for (uint32 i = 0; i < kFrameHeaderSize; ++i) (*frame)[i] = static_cast<char>(size >> (8 * i));
  return message.Flatten(frame->data() + kFrameHeaderSize, needed);
}

FrameReader::Result FrameReader::Next(std::string* body, uint32* declaredSize) {
  if (m_Buffer.size() < kFrameHeaderSize) return kNeedMore;
  uint32 size = ReadLength(m_Buffer);
  if (declaredSize != nullptr) *declaredSize = size;
  if (size > kMaxFrameSize) return kTooLarge;
  // The header is known to be there, so the subtraction cannot wrap. The buffer stays untouched
  // until the whole body has come.
  if (m_Buffer.size() - kFrameHeaderSize < size) return kNeedMore;
  body->assign(m_Buffer, kFrameHeaderSize, size);
  m_Buffer.erase(0, kFrameHeaderSize + size);
  return kFrame;
}

status_t send_frame(int fd, const std::string& frame, bigtime_t timeout) {
  bigtime_t deadline = deadline_after(timeout);
  size_t sent = 0;
  while (sent < frame.size()) {
    status_t status = WaitFor(fd, POLLOUT, deadline);
    if (status != B_OK) return status;
    // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE that could end
    // the process.
    ssize_t done = send(fd, frame.data() + sent, frame.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return StatusFromErrno(errno);
    }
    sent += static_cast<size_t>(done);
  }
  return B_OK;
}

status_t receive_frame(int fd, std::string* body, bigtime_t timeout) {
  // One deadline covers header and body together.
  bigtime_t deadline = deadline_after(timeout);
  std::string header;
  status_t status = ReceiveExactly(fd, &header, kFrameHeaderSize, deadline);
  if (status != B_OK) return status;
  uint32 size = ReadLength(header);
  if (size > kMaxFrameSize) return B_BAD_DATA;
  return ReceiveExactly(fd, body, size, deadline);
}
