/*
 * Adds an owner and a nesting count to a recursive mutex; both change only while it is held.
 */
#include "support/Locker.h"

BLocker::BLocker(const char* name) : m_Name(name != nullptr ? name : "") {}

BLocker::~BLocker() = default;

IDLE_PATH bool BLocker::Lock() {
  m_Mutex.lock();
  m_Owner.store(std::this_thread::get_id());
  ++m_Count;
  return true;
}

IDLE_PATH void BLocker::Unlock() {
  // Only the holder may unlock; anyone else's call changes nothing.
  if (!IsLocked())
    return;
  // The owner is cleared before the mutex is released, so the next holder's id is not overwritten.
  if (--m_Count == 0)
    m_Owner.store(std::thread::id());
  m_Mutex.unlock();
}

IDLE_PATH bool BLocker::IsLocked() const {
  return m_Owner.load() == std::this_thread::get_id();
}

const char* BLocker::Name() const {
  return m_Name.c_str();
}

int32 BLocker::CountLocks() const {
  return IsLocked() ? m_Count : 0;
}
