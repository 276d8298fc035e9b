// BLocker: a named lock, recursive for the thread that holds it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "support/SupportDefs.h"

class BLocker {
 public:
  explicit BLocker(const char* name = nullptr);
  ~BLocker();

  bool Lock();
  void Unlock();
  // True when the calling thread holds the lock.
  bool IsLocked() const;
  const char* Name() const;
  int32 CountLocks() const;

 private:
  std::string m_Name;
  std::recursive_mutex m_Mutex;
  std::atomic<std::thread::id> m_Owner{};
  int32 m_Count = 0;
};
