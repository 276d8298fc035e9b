// BLooper: a handler that owns a queue of messages and the handlers they
// go to. Its loop is run by BApplication; without a running loop,
// DispatchQueuedMessages delivers what is queued.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "app/Handler.h"
#include "support/Locker.h"
#include "support/UninitialisedAllocator.h"

class BLooper : public BHandler {
 public:
  explicit BLooper(const char* name = nullptr);
  virtual ~BLooper();

  // Queues a message for the loop; with no target it goes to the looper's
  // preferred handler (the looper itself). A message posted this way has no
  // reply address: its reply goes to replyTo when given, else to the
  // application. A target of another looper gives B_MISMATCHED_VALUES.
  status_t PostMessage(uint32 command);
  status_t PostMessage(BMessage* message, BHandler* target = nullptr,
                       BHandler* replyTo = nullptr);
  // Queues a message that arrived with its own reply address (from the
  // transport or a messenger); targetToken -1 means the preferred handler.
  status_t PostDelivered(std::unique_ptr<BMessage> message, int32 targetToken,
                         std::shared_ptr<BReplyTarget> replyTarget, bool sourceWaiting);

  // Hands one message to the handler that its specifiers resolved to. The
  // looper answers a quit request sent to itself; everything else goes to
  // the handler's MessageReceived.
  virtual void DispatchMessage(BMessage* message, BHandler* target);
  virtual bool QuitRequested();
  virtual void Quit();

  // The looper is its own first handler (index 0).
  void AddHandler(BHandler* handler);
  // The same for many handlers at once, in their order, under one lock.
  void AddHandlers(BHandler* const* handlers, size_t count);
  // The same in two steps, for many handlers of no looper spread over
  // memory: the looper makes room for count of them at the end of its
  // list, then each is put in its place there, as the place-th of them,
  // by whichever thread has it at hand. The room is left unset until then,
  // so that those threads fault its memory in, side by side. No handler
  // may be added or removed, nor the looper run, until every place is
  // filled.
  void MakeRoomForHandlers(size_t count);
  void PlaceHandler(BHandler* handler, size_t place);
  bool RemoveHandler(BHandler* handler);
  int32 CountHandlers() const;
  BHandler* HandlerAt(int32 index) const;
  int32 IndexOf(BHandler* handler) const;
  BHandler* HandlerForToken(int32 token) const;  // null when it is gone

  // The message being dispatched; after DetachCurrentMessage the caller
  // owns it and the looper will not delete it.
  BMessage* CurrentMessage() const;
  BMessage* DetachCurrentMessage();

  // Delivers queued messages, including those posted meanwhile, until the
  // queue is empty; returns how many. For use when no loop runs.
  int32 DispatchQueuedMessages();

  bool Lock();
  void Unlock();
  bool IsLocked() const;
  // The thread that dispatches messages: the loop's while it runs, else
  // the calling thread.
  thread_id Thread() const;
  bool IsLoopRunning() const { return m_LoopThread >= 0; }

  void MessageReceived(BMessage* message) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

 protected:
  struct QueuedMessage {
    std::unique_ptr<BMessage> message;
    int32 targetToken = -1;  // -1: the preferred handler
  };
  // Takes the next queued message, or false when the queue is empty.
  bool NextQueued(QueuedMessage* out);
  bool IsQueueEmpty();
  size_t QueuedCount();
  void DropQueue();
  void Enqueue(QueuedMessage queued, bool atFront = false);
  // Runs one message through the resolution walk and DispatchMessage.
  void HandleOne(QueuedMessage& queued);
  // The same for a message that was not queued and that the caller keeps
  // for the next time (the pulse); false when a handler detached it, and
  // so owns it now.
  bool HandleKept(BMessage* message);
  // Called after a message is queued; the application wakes its poll.
  virtual void Wake();

  mutable BLocker m_Lock;
  std::vector<BHandler*, UninitialisedAllocator<BHandler*>> m_Handlers;
  size_t m_FirstPlace = 0;  // of the room MakeRoomForHandlers made last
  std::mutex m_QueueMutex;
  std::deque<QueuedMessage> m_Queue;
  BMessage* m_CurrentMessage = nullptr;
  bool m_CurrentDetached = false;
  std::atomic<bool> m_QuitRequested{false};
  std::atomic<thread_id> m_LoopThread{-1};  // set while a loop runs

 private:
  // Walks the specifiers from the current one inwards; null when a
  // resolver (or the walk) already replied with an error.
  BHandler* ResolveTarget(BMessage* message, BHandler* handler);
  status_t ReadSpecifier(const BMessage* message, int32 index, BMessage** specifier, int32* what,
                         const char** property);
  bool Deliver(BMessage* message, BHandler* handler);
  void AnswerQuitRequest(BMessage* message);

  // What a resolver is given for a direct specifier of only its property,
  // the commonest kind, so that resolving one copies nothing: the property
  // is put in place for each. While a resolver has it (in use), a
  // resolution it starts itself copies its specifiers.
  BMessage m_DirectSpecifier;
  bool m_DirectSpecifierInUse = false;
};

// Whether the looper still exists (messengers hold plain pointers).
bool looper_is_alive(const BLooper* looper);
