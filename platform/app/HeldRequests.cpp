/*
 * Keeps unanswered requests sorted by deadline and replies to them once they are ready, overdue or
 * all released together. The owner calls WorthReleasing first as a cheap test, then Release, which
 * walks the held requests and erases those it has dealt with.
 */
#include "app/HeldRequests.h"

#include "app/Connection.h"

namespace {

// As for any scripting reply: a client that does not take it in time
// loses it.
const bigtime_t kReplyTimeout = 500000;

}  // namespace

void HeldRequests::Hold(std::unique_ptr<BMessage> request, bigtime_t deadline) {
  m_Held.emplace(deadline, std::move(request));
}

void HeldRequests::Release(bigtime_t now, const ReadyTest& ready, const ReplyMaker& makeReply) {
  for (auto held = m_Held.begin(); held != m_Held.end();) {
    BMessage& request = *held->second;
    const std::shared_ptr<BReplyTarget>& target = request.ReplyTarget();
    bool gone = target != nullptr && target->IsGone();
    // The ready test comes last, so it is not run for a request that is overdue or whose client
    // has gone.
    if (!gone && held->first > now && !ready(request)) {
      ++held;
      continue;
    }
    if (!gone) Answer(request, makeReply);
    held = m_Held.erase(held);
  }
}

IDLE_PATH bool HeldRequests::WorthReleasing(bigtime_t now, int64 stateVersion) {
  uint64 closed = ClosedConnectionCount();
  bool worth = !m_Held.empty() &&
               (stateVersion != m_SeenVersion || closed != m_SeenClosed || now >= NextDeadline());
  // Both are noted even when nothing is held, so a change is reported once at most.
  m_SeenVersion = stateVersion;
  m_SeenClosed = closed;
  return worth;
}

void HeldRequests::ReleaseAll(const ReplyMaker& makeReply) {
  for (auto& held : m_Held) Answer(*held.second, makeReply);
  m_Held.clear();
}

bigtime_t HeldRequests::NextDeadline() const {
  return m_Held.empty() ? B_INFINITE_TIMEOUT : m_Held.begin()->first;
}

void HeldRequests::Answer(BMessage& request, const ReplyMaker& makeReply) {
  BMessage reply(B_REPLY);
  makeReply(request, &reply);
  request.SendReply(&reply, nullptr, kReplyTimeout);
}
