// BMessenger: sends messages to a handler of this process.
#pragma once

#include "app/Message.h"

class BHandler;
class BLooper;

class BMessenger {
 public:
  BMessenger();
  // A messenger for the handler (in its looper), or for the looper's
  // preferred handler when handler is null.
  BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
             status_t* result = nullptr);

  bool IsValid() const;
  status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
  status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                       bigtime_t timeout = B_INFINITE_TIMEOUT) const;
  // Sends and waits for the reply. From another thread than the running
  // loop's it waits for the loop; when no loop runs, the calling thread
  // delivers the queued messages itself. A message nobody answers gives a
  // B_NO_REPLY reply. From inside the loop it fails with B_MESSAGE_TO_SELF.
  status_t SendMessage(BMessage* message, BMessage* reply,
                       bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                       bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

  BHandler* Target(BLooper** looper) const;
  int32 Token() const { return m_Token; }

 private:
  BLooper* m_Looper = nullptr;
  int32 m_Token = -1;  // -1: the looper's preferred handler
};

// Adds the messenger in the platform's 24-byte form (port, token, team and
// three reserved words; there are no ports here, so the port is -1).
status_t add_messenger(BMessage* message, const char* name, const BMessenger& messenger);
