/*
 * Runs single request-and-reply exchanges over an open connection and reduces a list of times to
 * one number. RoundTrip's status and reply go on to Problem, whose text is empty on success.
 */
#include "Client.h"

#include <algorithm>
#include <chrono>

#include "app/Frame.h"

namespace {
// Applies to the send and to the receive separately.
constexpr bigtime_t kTimeout = 10000000;
}  // namespace

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Each step runs only when the one before it succeeded, so the first failure is the status
// returned.
status_t RoundTrip(int Fd, const BMessage& Request, BMessage* Reply) {
  std::string Frame, Body;
  status_t Status = make_frame(Request, &Frame);
  if (Status == B_OK) Status = send_frame(Fd, Frame, kTimeout);
  if (Status == B_OK) Status = receive_frame(Fd, &Body, kTimeout);
  if (Status == B_OK) Status = Reply->Unflatten(Body.data(), Body.size());
  return Status;
}

std::string Problem(status_t Status, const BMessage& Reply, bool NeedResult) {
  if (Status != B_OK) return "transport: " + StatusText(Status);
  type_code Type;
  int32 Count;
  int32 Error = B_OK;
  if (Reply.what == B_REPLY && Reply.GetInfo("result", &Type, &Count) == B_OK) return "";
  // Without NeedResult, a B_REPLY whose error is absent or B_OK is enough.
  if (!NeedResult && Reply.what == B_REPLY &&
      (Reply.FindInt32("error", &Error) != B_OK || Error == B_OK))
    return "";
  return std::string("no result in the reply: ") + Reply.GetString("message", "(no message)");
}

double Median(std::vector<double> Times) { return Percentile(std::move(Times), 0.5); }

// Sorts its own copy. With 4 times, a Share of 0.5 gives index 2, the upper of the middle two; a
// Share of 1 gives 4, which is held to 3.
double Percentile(std::vector<double> Times, double Share) {
  if (Times.empty()) return -1;
  std::sort(Times.begin(), Times.end());
  size_t Index = static_cast<size_t>(Share * static_cast<double>(Times.size()));
  return Times[std::min(Index, Times.size() - 1)];
}
