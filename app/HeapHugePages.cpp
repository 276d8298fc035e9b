#include "app/HeapHugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uintptr_t kHugePageSize = 2 * 1024 * 1024;

// MADV_COLLAPSE came after the C library's headers of this system.
#ifndef MADV_COLLAPSE
constexpr int MADV_COLLAPSE = 25;
#endif

// The first and the last address of the heap (it may lie in several
// mappings, one after the other), or false when it has none.
bool FindHeap(uintptr_t* StartPntr, uintptr_t* EndPntr) {
  FILE* Maps = std::fopen("/proc/self/maps", "re");
  if (Maps == nullptr) return false;
  bool Found = false;
  char Line[512];
  while (std::fgets(Line, sizeof Line, Maps) != nullptr) {
    unsigned long Start = 0, End = 0;
    if (std::strstr(Line, "[heap]") == nullptr || std::sscanf(Line, "%lx-%lx", &Start, &End) != 2)
      continue;
    if (!Found) *StartPntr = Start;
    *EndPntr = End;
    Found = true;
  }
  std::fclose(Maps);
  return Found;
}

}  // namespace

HeapHugePages::~HeapHugePages() {
  m_Stop = true;
  if (m_Thread.joinable()) m_Thread.join();
}

void HeapHugePages::StartPass(bool EvenIfNotGrown) {
  uintptr_t Top = reinterpret_cast<uintptr_t>(sbrk(0));
  if (m_Busy || (!EvenIfNotGrown && Top < m_TopAtLastPass + kHugePageSize)) return;
  m_TopAtLastPass = Top;
  if (m_Thread.joinable()) m_Thread.join();  // the last pass, finished
  m_Busy = true;
  m_Thread = std::thread(Pass, &m_Busy, &m_Stop);
}

// Only whole blocks inside the heap: advice for a range that reaches
// outside it would fail.
void HeapHugePages::Pass(std::atomic<bool>* BusyPntr, std::atomic<bool>* StopPntr) {
  uintptr_t Start = 0, End = 0;
  if (FindHeap(&Start, &End)) {
    Start = (Start + kHugePageSize - 1) & ~(kHugePageSize - 1);
    End &= ~(kHugePageSize - 1);
  }
  if (Start < End && madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE) == 0)
    for (uintptr_t Block = Start; Block < End && !*StopPntr; Block += kHugePageSize)
      madvise(reinterpret_cast<void*>(Block), kHugePageSize, MADV_COLLAPSE);
  *BusyPntr = false;
}
