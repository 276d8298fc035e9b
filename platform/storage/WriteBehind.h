// The disk writes of a file's bytes started soon after they are written,
// on a thread of its own, so that the sync that ends the writing finds
// little left to write. Nothing here syncs: the file is whole on the disk
// only once its writer has synced it, and that sync reports what failed.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "support/SupportDefs.h"

class BWriteBehind {
 public:
  // fd is being written from its start. Without a thread to be had, the
  // sync does all the work, as it would with no write-behind.
  explicit BWriteBehind(int fd);
  // Ends the thread; disk writes it has started go on.
  ~BWriteBehind();
  BWriteBehind(const BWriteBehind&) = delete;
  BWriteBehind& operator=(const BWriteBehind&) = delete;

  // The file's bytes before end are written.
  void Written(uint64 end);

 private:
  static void* Run(void* selfPntr);
  void StartDiskWrites();

  const int m_Fd;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  uint64 m_WrittenEnd = 0;  // under m_Mutex, as m_Done
  bool m_Done = false;
  pthread_t m_Thread;
  bool m_Running = false;
};
