/*
 * Keeps one request open at kalvane and turns the answers into calls of the listener. Watch(true)
 * goes through Begin, which connects, fetches the current serial and leaves a held request behind;
 * Readable takes the answer, and Answered tells the listener and asks again. A failure ends in
 * Lost, which closes the connection and sets the time at which Tick begins anew. The owner has to
 * wait on Fd for Readable and call Tick when Due has come.
 */
#include "ChangesWatch.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/ApplicationConnect.h"
#include "app/Message.h"

namespace {

const char* const kKalvaneSignature = "application/kalvane";
// Asking and the first answer are immediate; only a stuck kalvane is slower.
constexpr bigtime_t kExchangeTimeout = 5'000'000;

BMessage ChangesRequest() {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Changes");
  return request;
}

status_t SendRequest(int fd, const BMessage& request) {
  std::string frame;
  status_t status = make_frame(request, &frame);
  return status == B_OK ? send_frame(fd, frame, kExchangeTimeout) : status;
}

}  // namespace

ChangesWatch::~ChangesWatch() {
  if (m_Fd >= 0) close(m_Fd);
}

void ChangesWatch::Watch(bool watching, bigtime_t now) {
  if (watching == m_Watching) return;
  m_Watching = watching;
  if (!watching) {
    // kalvane forgets the request held for a connection that has gone.
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = -1;
    m_Serial.reset();
    // Cleared so that the next Begin counts as a first one and does not report "everything
    // changed".
    m_RetryAt = B_INFINITE_TIMEOUT;
    return;
  }
  if (Begin() != B_OK) Lost(now);
}

// The current serial first (a Changes request without one is answered at
// once), then the request that kalvane holds.
status_t ChangesWatch::Begin() {
  // On a failure after connecting, m_Fd stays open here; both callers then call Lost, which closes
  // it.
  std::string error, body;
  status_t status = connect_to_application(kKalvaneSignature, &m_Fd, &error);
  if (status != B_OK) return status;
  // Half a frame left from the previous connection must not run into the new one's bytes.
  m_Reader = FrameReader();
  BMessage reply;
  if ((status = SendRequest(m_Fd, ChangesRequest())) != B_OK ||
      (status = receive_frame(m_Fd, &body, kExchangeTimeout)) != B_OK ||
      (status = reply.Unflatten(body.data(), body.size())) != B_OK)
    return status;
  if (reply.GetInt32("error", B_OK) != B_OK) return reply.GetInt32("error", B_ERROR);
  // Lost leaves a finite m_RetryAt, so this tells a resumed watch from a first one; it has to be
  // read before the next line clears it.
  const bool again = m_RetryAt != B_INFINITE_TIMEOUT;
  m_RetryAt = B_INFINITE_TIMEOUT;
  m_Serial = reply.GetInt32("serial", 0);
  // Whatever happened while the watch was lost is not known.
  if (again) m_Listener(*m_Serial, nullptr);
  return Ask();
}

status_t ChangesWatch::Ask() {
  BMessage request = ChangesRequest();
  request.AddInt32("serial", *m_Serial);
  request.AddInt64("timeout", kHoldTime);
  return SendRequest(m_Fd, request);
}

void ChangesWatch::Readable(bigtime_t now) {
  char chunk[16384];
  const ssize_t got = recv(m_Fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    Lost(now);
    return;
  }
  m_Reader.Append(chunk, size_t(got));
  std::string body;
  for (FrameReader::Result result; (result = m_Reader.Next(&body)) != FrameReader::kNeedMore;) {
    if (result == FrameReader::kTooLarge) {
      Lost(now);
      return;
    }
    BMessage reply;
    if (reply.Unflatten(body.data(), body.size()) != B_OK ||
        reply.GetInt32("error", B_OK) != B_OK) {
      Lost(now);
      return;
    }
    Answered(reply, now);
    // Answered may have lost the connection, and frames still buffered from it no longer count.
    if (m_Fd < 0) return;
  }
}

void ChangesWatch::Answered(const BMessage& reply, bigtime_t now) {
  // A hold that ran out brings the same serial: with 41 known, a reply of 41 only leads to the
  // next Ask, while 42 calls the listener first.
  const int32 serial = reply.GetInt32("serial", *m_Serial);
  if (serial != *m_Serial) {
    m_Serial = serial;
    std::vector<std::string> changed;
    const char* name;
    for (int32 i = 0; reply.FindString("result", i, &name) == B_OK; i++) changed.push_back(name);
    m_Listener(serial, &changed);
  }
  if (Ask() != B_OK) Lost(now);
}

void ChangesWatch::Lost(bigtime_t now) {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  m_RetryAt = now + kRetryInterval;
}

bigtime_t ChangesWatch::Due() const { return m_Watching ? m_RetryAt : B_INFINITE_TIMEOUT; }

void ChangesWatch::Tick(bigtime_t now) {
  if (m_Watching && m_Fd < 0 && now >= m_RetryAt && Begin() != B_OK) Lost(now);
}
