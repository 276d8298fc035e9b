/*
 * Delivers a reply by queueing a copy of it at the looper of the handler that asked for it, after
 * checking that the looper is alive and still knows the handler's token.
 */
#include "app/PostedReplyTarget.h"

#include "app/Looper.h"

PostedReplyTarget::PostedReplyTarget(BLooper* looper, int32 handlerToken)
    : m_Looper(looper), m_HandlerToken(handlerToken) {}

status_t PostedReplyTarget::DeliverReply(const BMessage& reply, bigtime_t) {
  if (!looper_is_alive(m_Looper)) return B_BAD_HANDLER;
  if (m_Looper->HandlerForToken(m_HandlerToken) == nullptr) return B_BAD_HANDLER;
  // The null reply target means that the posted reply carries no reply address of its own.
  return m_Looper->PostDelivered(std::make_unique<BMessage>(reply), m_HandlerToken, nullptr,
                                 false);
}
