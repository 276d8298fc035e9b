// The delivery side of BMessage: where a received message came from and how
// its one reply goes back there.
#include <memory>

#include "app/Application.h"
#include "app/Message.h"
#include "app/PostedReplyTarget.h"

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout) {
  if (reply == nullptr) return B_BAD_VALUE;
  if (!m_WasDelivered) return B_BAD_REPLY;
  if (m_ReplySent) return B_DUPLICATE_REPLY;
  m_ReplySent = true;
  reply->m_IsReply = true;
  if (m_ReplyTarget != nullptr) return m_ReplyTarget->DeliverReply(*reply, timeout);

  // No reply address: the reply goes to the application, and an answer to
  // the reply to replyTo.
  if (be_app == nullptr) return B_BAD_REPLY;
  std::shared_ptr<BReplyTarget> answerTo;
  if (replyTo != nullptr && replyTo->Looper() != nullptr)
    answerTo = std::make_shared<PostedReplyTarget>(replyTo->Looper(), replyTo->Token());
  return be_app->PostDelivered(std::make_unique<BMessage>(*reply), -1, std::move(answerTo), false);
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo) {
  BMessage reply(command);
  return SendReply(&reply, replyTo);
}

bool BMessage::WasDelivered() const { return m_WasDelivered; }

IDLE_PATH bool BMessage::IsSourceWaiting() const { return m_WasDelivered && m_SourceWaiting && !m_ReplySent; }

void BMessage::MarkDelivered(std::shared_ptr<BReplyTarget> replyTarget, bool sourceWaiting) {
  m_WasDelivered = true;
  m_ReplySent = false;
  m_SourceWaiting = sourceWaiting;
  m_ReplyTarget = std::move(replyTarget);
}

const std::shared_ptr<BReplyTarget>& BMessage::ReplyTarget() const { return m_ReplyTarget; }
