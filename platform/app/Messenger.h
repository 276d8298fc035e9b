// BMessenger: sends messages to a handler of this process.
#pragma once

#include "app/Message.h"

class BHandler;
class BLooper;

class BMessenger {
 public:
  BMessenger();
  BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
             status_t* result = nullptr);

  bool IsValid() const;
  status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
  status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                       bigtime_t timeout = B_INFINITE_TIMEOUT) const;

  BHandler* Target(BLooper** looper) const;

 private:
  BHandler* m_Handler = nullptr;
  BLooper* m_Looper = nullptr;
};
