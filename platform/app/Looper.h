// BLooper: a handler that owns a queue of messages and the handlers they
// go to. Its loop is run by BApplication.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "app/Handler.h"
#include "support/Locker.h"

class BLooper : public BHandler {
 public:
  explicit BLooper(const char* name = nullptr);
  virtual ~BLooper();

  // Queues a message for the loop; with no target it goes to the looper's
  // preferred handler (the looper itself). A message posted this way has no
  // reply address, so its reply is delivered to the application.
  status_t PostMessage(uint32 command);
  status_t PostMessage(BMessage* message, BHandler* target = nullptr,
                       BHandler* replyTo = nullptr);

  // Hands one message to its target: scripting messages are first resolved
  // through their specifiers.
  virtual void DispatchMessage(BMessage* message, BHandler* target);
  virtual bool QuitRequested();
  virtual void Quit();

  void AddHandler(BHandler* handler);
  bool RemoveHandler(BHandler* handler);
  int32 CountHandlers() const;
  BHandler* HandlerAt(int32 index) const;
  int32 IndexOf(BHandler* handler) const;

  BMessage* CurrentMessage() const;

  bool Lock();
  void Unlock();
  bool IsLocked() const;

  void MessageReceived(BMessage* message) override;
  BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                             const char* property) override;
  status_t GetSupportedSuites(BMessage* data) override;

 protected:
  struct QueuedMessage {
    std::unique_ptr<BMessage> message;
    BHandler* target = nullptr;
  };
  // Takes the next queued message, or false when the queue is empty.
  bool NextQueued(QueuedMessage* out);
  // Runs one message through DispatchMessage, with the resolution walk.
  void HandleOne(QueuedMessage& queued);
  // Called after a message is queued; the application wakes its poll.
  virtual void Wake();

  BLocker m_Lock;
  std::vector<BHandler*> m_Handlers;
  std::deque<QueuedMessage> m_Queue;
  BMessage* m_CurrentMessage = nullptr;
  bool m_QuitRequested = false;
};
