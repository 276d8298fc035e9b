// HeldRequests: requests whose reply waits until something has happened,
// each kept whole (and so with its reply address) while the loop goes on
// serving others. The owner checks them at times of its own choosing (its
// pulse), so holding any number of them adds no wake-up of the loop.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "app/Message.h"

class HeldRequests {
 public:
  typedef std::function<bool(const BMessage& request)> ReadyTest;
  typedef std::function<void(const BMessage& request, BMessage* reply)> ReplyMaker;

  // Keeps a request taken from its looper (DetachCurrentMessage) until it
  // is ready or its deadline has come.
  void Hold(std::unique_ptr<BMessage> request, bigtime_t deadline);
  // Answers, with what makeReply puts in the reply, each request that is
  // ready or whose deadline is at or before now; forgets, unanswered, the
  // ones whose client has gone.
  void Release(bigtime_t now, const ReadyTest& ready, const ReplyMaker& makeReply);
  // Whether Release could answer or forget anything: something is held
  // and, since the last call, the owner's state moved (stateVersion is any
  // number that changes with it), a client went away, or a deadline came.
  // Most pulses find none of them and look at no held request.
  bool WorthReleasing(bigtime_t now, int64 stateVersion);
  // Answers every held request now (when the application quits).
  void ReleaseAll(const ReplyMaker& makeReply);
  size_t Count() const { return m_Held.size(); }
  // The earliest deadline, or B_INFINITE_TIMEOUT when nothing is held.
  bigtime_t NextDeadline() const;

 private:
  static void Answer(BMessage& request, const ReplyMaker& makeReply);

  // By deadline, so that the next one due is the first.
  std::multimap<bigtime_t, std::unique_ptr<BMessage>> m_Held;
  // What the last WorthReleasing saw.
  int64 m_SeenVersion = 0;
  uint64 m_SeenClosed = 0;
};
