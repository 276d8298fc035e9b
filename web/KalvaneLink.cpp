/*
 * Sends one framed request at a time over a kept socket and reads one framed reply, so the two are
 * paired by strict alternation. Send connects on demand and drops the connection after a failed
 * exchange; Ask builds on Send and turns an error inside the reply into a failure status. The
 * state they share is m_Fd, where -1 means not connected.
 */
#include "KalvaneLink.h"

#include <poll.h>
#include <unistd.h>

#include "app/ApplicationConnect.h"
#include "app/Frame.h"
#include "support/Errors.h"

namespace {

const char* const kKalvaneSignature = "application/kalvane";
// kalvane answers at once; only a stuck one takes longer.
constexpr bigtime_t kReplyTimeout = 10'000'000;

}  // namespace

KalvaneLink::~KalvaneLink() { Close(); }

// An idle connection receives nothing: anything readable is its end.
bool KalvaneLink::ConnectionWasClosed() const {
  // The zero timeout makes poll return at once. A result of 0 means quiet; data, a hang-up and a
  // failed poll all count as closed.
  pollfd entry{m_Fd, POLLIN, 0};
  return poll(&entry, 1, 0) != 0;
}

status_t KalvaneLink::Connect(std::string* error) {
  status_t status = connect_to_application(kKalvaneSignature, &m_Fd, error);
  if (status == B_NAME_NOT_FOUND) *error = "kalvane is not running (" + *error + ")";
  return status;
}

void KalvaneLink::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
}

status_t KalvaneLink::Send(const BMessage& request, BMessage* reply, std::string* error) {
  std::string frame, body;
  status_t status = make_frame(request, &frame);
  if (status != B_OK) {
    *error = "the request could not be flattened: " + StatusText(status);
    return status;
  }
  if (m_Fd >= 0 && ConnectionWasClosed()) Close();
  if (m_Fd < 0 && (status = Connect(error)) != B_OK) return status;
  status = send_frame(m_Fd, frame, kReplyTimeout);
  if (status == B_BUSTED_PIPE) {
    // Closed between the check and the write: nothing was taken.
    Close();
    if ((status = Connect(error)) != B_OK) return status;
    status = send_frame(m_Fd, frame, kReplyTimeout);
  }
  // The one retry above covers the write alone. A lost reply is not retried, because kalvane may
  // already have carried out the request and would do it twice.
  if (status == B_OK) status = receive_frame(m_Fd, &body, kReplyTimeout);
  if (status == B_OK) status = reply->Unflatten(body.data(), body.size());
  if (status != B_OK) {
    // After a timeout the late reply could still arrive and be read as the answer to the next
    // request, so the connection is given up.
    Close();
    *error = status == B_TIMED_OUT      ? "kalvane did not answer in time"
             : status == B_BUSTED_PIPE ? "kalvane closed the connection without a reply"
                                       : "the exchange with kalvane failed: " + StatusText(status);
  }
  return status;
}

status_t KalvaneLink::Ask(BMessage request, const std::string& command, BMessage* reply,
                         std::string* error) {
  if (!command.empty()) request.AddSpecifier("Command", command.c_str());
  status_t status = Send(request, reply, error);
  if (status != B_OK) return status;
  *error = reply_error_text(*reply);
  return error->empty() ? B_OK : reply->GetInt32("error", B_ERROR);
}

std::string reply_error_text(const BMessage& reply) {
  int32 code;
  if (reply.FindInt32("error", &code) != B_OK || code == B_OK) return "";
  if (const char* text = reply.GetString("message")) return text;
  return StatusText(code);
}
