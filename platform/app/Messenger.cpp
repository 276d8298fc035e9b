// Messengers: sending to a handler of this process, with or without
// waiting for the reply.
#include "app/Messenger.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "app/Looper.h"

namespace {

// Where a synchronous send's reply lands. The looper answers every waiting
// message, with B_NO_REPLY at the latest; the destructor covers a message
// that is destroyed without ever being dispatched.
class SyncReplyTarget : public BReplyTarget {
 public:
  // Held through a shared_ptr by both the waiting sender and the reply target. A sender that times
  // out can return while its message is still queued, and a late reply then still finds the state
  // alive.
  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<BMessage> reply;
  };

  explicit SyncReplyTarget(std::shared_ptr<State> state) : m_State(std::move(state)) {}
  ~SyncReplyTarget() override { Store(BMessage(B_NO_REPLY)); }

  status_t DeliverReply(const BMessage& reply, bigtime_t) override {
    return Store(reply) ? B_OK : B_DUPLICATE_REPLY;
  }

 private:
  // Only the first reply is kept; a later one gets false. So the B_NO_REPLY stored by the
  // destructor changes nothing once a real reply has arrived.
  bool Store(const BMessage& reply) {
    std::lock_guard<std::mutex> guard(m_State->mutex);
    if (m_State->reply.has_value()) return false;
    m_State->reply.emplace(reply);
    m_State->arrived.notify_all();
    return true;
  }

  std::shared_ptr<State> m_State;
};

}  // namespace

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) {
  status_t status = B_OK;
  if (handler != nullptr) {
    // A handler must already belong to a looper, and to the given one if there is one. On a
    // mismatch m_Looper stays null and m_Token stays -1.
    if (handler->Looper() == nullptr || (looper != nullptr && handler->Looper() != looper)) {
      status = B_MISMATCHED_VALUES;
    } else {
      m_Looper = handler->Looper();
      // A looper used as its own handler gets token -1, the same target as giving only the looper.
      m_Token = handler == m_Looper ? -1 : handler->Token();
    }
  } else if (looper != nullptr) {
    m_Looper = const_cast<BLooper*>(looper);
  } else {
    status = B_BAD_VALUE;
  }
  if (result != nullptr) *result = status;
}

bool BMessenger::IsValid() const {
  return looper_is_alive(m_Looper) && (m_Token < 0 || m_Looper->HandlerForToken(m_Token) != nullptr);
}

BHandler* BMessenger::Target(BLooper** looper) const {
  // The looper is tested for being alive before it is called, as it may have gone since this
  // messenger was made. The handler is looked up by token each time for the same reason.
  BLooper* alive = looper_is_alive(m_Looper) ? m_Looper : nullptr;
  if (looper != nullptr) *looper = alive;
  if (alive == nullptr) return nullptr;
  return m_Token < 0 ? alive : alive->HandlerForToken(m_Token);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const {
  BMessage message(command);
  return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t) const {
  if (message == nullptr) return B_BAD_VALUE;
  BLooper* looper = nullptr;
  BHandler* target = Target(&looper);
  if (target == nullptr) return B_BAD_HANDLER;
  return looper->PostMessage(message, target, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t,
                                 bigtime_t replyTimeout) const {
  if (message == nullptr || reply == nullptr) return B_BAD_VALUE;
  BLooper* looper = nullptr;
  if (Target(&looper) == nullptr) return B_BAD_HANDLER;
  bool loopRuns = looper->IsLoopRunning();
  // In both cases the thread that would have to answer is the one about to wait: either it runs
  // the loop, or no loop runs and a message is already being dispatched.
  if ((loopRuns && looper->Thread() == gettid()) || (!loopRuns && looper->CurrentMessage()))
    return B_MESSAGE_TO_SELF;

  auto state = std::make_shared<SyncReplyTarget::State>();
  // The queue gets a copy, so the caller keeps its own message. The handler goes along as a token,
  // not as the pointer found above.
  status_t status = looper->PostDelivered(std::make_unique<BMessage>(*message), m_Token,
                                          std::make_shared<SyncReplyTarget>(state), true);
  if (status != B_OK) return status;
  // With no loop running nobody else would empty the queue, so this must come before the wait.
  if (!loopRuns) looper->DispatchQueuedMessages();

  std::unique_lock<std::mutex> lock(state->mutex);
  // The wait tests this condition before sleeping, so a reply stored before the wait began is not
  // missed.
  auto arrived = [&] { return state->reply.has_value(); };
  if (replyTimeout == B_INFINITE_TIMEOUT) {
    state->arrived.wait(lock, arrived);
  } else if (!state->arrived.wait_for(lock, std::chrono::microseconds(replyTimeout), arrived)) {
    // On a timeout *reply is left as it was. An unanswered message instead ends in B_OK with a
    // B_NO_REPLY message in *reply, so callers must look at its what.
    return B_TIMED_OUT;
  }
  *reply = *state->reply;
  return B_OK;
}

status_t add_messenger(BMessage* message, const char* name, const BMessenger& messenger) {
  if (message == nullptr) return B_BAD_VALUE;
  BLooper* looper = nullptr;
  BHandler* handler = messenger.Target(&looper);
  int32 token = handler != nullptr ? handler->Token() : -1;
  int32 words[6] = {-1, token, static_cast<int32>(getpid()), 0, 0, 0};
  char bytes[sizeof words];
  // Writes each word low byte first, whatever the machine's byte order: a token of 5 gives 05 00
  // 00 00 at bytes 4 to 7.
  for (int i = 0; i < 6; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>(uint32(words[i]) >> (8 * b));
  return message->AddData(name, B_MESSENGER_TYPE, bytes, sizeof bytes, true);
}
