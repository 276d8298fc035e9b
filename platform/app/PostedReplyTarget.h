// The reply address of a message posted inside the process with a replyTo
// handler: the reply is posted to that handler's looper.
#pragma once

#include "app/Message.h"

class BLooper;

class PostedReplyTarget : public BReplyTarget {
 public:
  PostedReplyTarget(BLooper* looper, int32 handlerToken);
  status_t DeliverReply(const BMessage& reply, bigtime_t timeout) override;

 private:
  BLooper* m_Looper;
  int32 m_HandlerToken;
};
