/*
 * Carries out one exchange with the application: connect, send the request as a frame, read one
 * frame back and unflatten it into the reply. Each call opens its own socket, and Socket closes it
 * on every way out. Failures of the steps after connecting become one line of text in error,
 * chosen by status.
 */
#include "Sender.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/Frame.h"
#include "app/ApplicationConnect.h"

const char* const kTargetSignature = "application/kalvane";

namespace {

// Closes the socket when the exchange is over.
class Socket {
 public:
  ~Socket() {
    if (m_Fd >= 0) close(m_Fd);
  }
  int* Fd() { return &m_Fd; }

 private:
  int m_Fd = -1;
};

status_t Connect(Socket* socket, std::string* error) {
  status_t status = connect_to_application(kTargetSignature, socket->Fd(), error);
  // Only this status is reworded; for the others the text from connect_to_application stays as it
  // is.
  if (status == B_NAME_NOT_FOUND) *error = "kalvane is not running (" + *error + ")";
  return status;
}

}  // namespace

status_t SendRequest(const BMessage& request, bigtime_t timeout, BMessage* reply,
                     std::string* error) {
  Socket socket;
  status_t status = Connect(&socket, error);
  if (status != B_OK) return status;

  bigtime_t start = system_time();
  std::string frame;
  status = make_frame(request, &frame);
  if (status == B_OK) status = send_frame(*socket.Fd(), frame, timeout);
  if (status == B_OK) {
    bigtime_t left = timeout;
    // Sending and receiving share one timeout: if sending took 0.5 of 2 seconds, 1.5 remain for
    // the reply. The lower bound of 1 microsecond keeps the rest positive when sending used it all
    // up.
    if (timeout != B_INFINITE_TIMEOUT) left = std::max<bigtime_t>(timeout - (system_time() - start), 1);
    std::string body;
    status = receive_frame(*socket.Fd(), &body, left);
    if (status == B_OK) status = reply->Unflatten(body.data(), body.size());
    if (status != B_OK && status != B_TIMED_OUT && status != B_BUSTED_PIPE) {
      *error = "the reply could not be read: " + StatusText(status);
      return status;
    }
  }
  if (status == B_TIMED_OUT) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeout / 1e6);
    *error = std::string("no reply from kalvane within ") + seconds + " seconds";
  } else if (status == B_BUSTED_PIPE) {
    *error = "kalvane closed the connection without a reply";
  } else if (status != B_OK) {
    *error = "Error when sending message to kalvane! (" + StatusText(status) + ")";
  }
  return status;
}
