// Starting a file's disk writes behind its writer.
#include "storage/WriteBehind.h"

#include <fcntl.h>

namespace {

// Enough for the disk to take in one go, small enough that the writes
// start well before the file ends.
constexpr uint64 kStep = 4 * 1024 * 1024;

}  // namespace

BWriteBehind::BWriteBehind(int fd) : m_Fd(fd) {
  m_Running = pthread_create(&m_Thread, nullptr, Run, this) == 0;
}

BWriteBehind::~BWriteBehind() {
  if (!m_Running)
    return;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done = true;
  }
  m_Changed.notify_one();
  pthread_join(m_Thread, nullptr);
}

void BWriteBehind::Written(uint64 end) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_WrittenEnd = end;
  }
  m_Changed.notify_one();
}

void* BWriteBehind::Run(void* selfPntr) {
  static_cast<BWriteBehind*>(selfPntr)->StartDiskWrites();
  return nullptr;
}

// Each step written is handed to the disk; the tail is left to the sync.
void BWriteBehind::StartDiskWrites() {
  uint64 started = 0;
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Changed.wait(lock, [&] { return m_Done || m_WrittenEnd >= started + kStep; });
    if (m_Done)
      return;
    const uint64 end = m_WrittenEnd;
    lock.unlock();
    sync_file_range(m_Fd, off_t(started), off_t(end - started), SYNC_FILE_RANGE_WRITE);
    started = end;
    lock.lock();
  }
}
