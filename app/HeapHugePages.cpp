#include "app/HeapHugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/SupportDefs.h"

namespace {

constexpr uintptr_t kHugePageSize = 2 * 1024 * 1024;
// A thread's arena grows to 64 MB; two may lie side by side as one
// mapping. Anything far larger is some other reservation, sparse.
constexpr uintptr_t kLargestArena = 1024 * 1024 * 1024;

// MADV_COLLAPSE came after the C library's headers of this system.
#ifndef MADV_COLLAPSE
constexpr int MADV_COLLAPSE = 25;
#endif

// The heap (it may lie in several mappings, one after the other, merged
// here) and the anonymous private mappings, where the arenas of other
// threads lie.
std::vector<HeapHugePages::Stretch> FindAllocatorMemory() {
  std::vector<HeapHugePages::Stretch> Found;
  FILE* Maps = std::fopen("/proc/self/maps", "re");
  if (Maps == nullptr) return Found;
  char Line[512];
  while (std::fgets(Line, sizeof Line, Maps) != nullptr) {
    unsigned long Start = 0, End = 0, Inode = 0;
    char Permissions[8] = {}, Name[256] = {};
    if (std::sscanf(Line, "%lx-%lx %7s %*s %*s %lu %255s", &Start, &End, Permissions, &Inode,
                    Name) < 4 ||
        std::strcmp(Permissions, "rw-p") != 0 || Inode != 0)
      continue;
    bool IsHeap = std::strcmp(Name, "[heap]") == 0;
    if (!IsHeap && Name[0] != 0) continue;  // a stack or another named mapping
    if (!IsHeap && End - Start > kLargestArena) continue;  // a reservation, not an arena
    if (IsHeap && !Found.empty() && Found.back().IsHeap && Found.back().End == Start)
      Found.back().End = End;
    else
      Found.push_back({Start, End, IsHeap});
  }
  std::fclose(Maps);
  return Found;
}

// Whether at least three quarters of the block's small pages are in
// memory: a thread's stack or a sparse mapping is left in small pages, for
// collapsing it would fill it.
bool MostlyResident(uintptr_t Block) {
  constexpr size_t kPages = kHugePageSize / 4096;
  unsigned char Resident[kPages];
  if (mincore(reinterpret_cast<void*>(Block), kHugePageSize, Resident) != 0) return false;
  size_t Count = 0;
  for (unsigned char Page : Resident) Count += Page & 1;
  return Count >= kPages * 3 / 4;
}

}  // namespace

HeapHugePages::~HeapHugePages() {
  m_Stop = true;
  if (m_Thread.joinable()) m_Thread.join();
}

IDLE_PATH void HeapHugePages::StartPass(bool EvenIfNotGrown) {
  uintptr_t Top = reinterpret_cast<uintptr_t>(sbrk(0));
  if (!Settled() || (!EvenIfNotGrown && Top < m_TopAtLastPass + kHugePageSize)) return;
  m_TopAtLastPass = Top;
  m_Stretches = FindAllocatorMemory();
  m_Busy = true;
  m_Thread = std::thread(Pass, &m_Stretches, &m_Busy, &m_Stop);
}

IDLE_PATH bool HeapHugePages::Settled() {
  if (m_Busy) return false;
  if (m_Thread.joinable()) m_Thread.join();  // the last pass, finished
  return true;
}

// Only whole blocks inside a stretch: advice for a range that reaches
// outside it would fail. The heap is advised as a whole, so that it also
// grows in huge pages; another mapping has only its dense blocks collapsed.
// Nothing but system calls: the pass takes no lock a forked child could
// find held.
void HeapHugePages::Pass(const std::vector<Stretch>* StretchesPntr, std::atomic<bool>* BusyPntr,
                         std::atomic<bool>* StopPntr) {
  for (const Stretch& Found : *StretchesPntr) {
    uintptr_t Start = (Found.Start + kHugePageSize - 1) & ~(kHugePageSize - 1);
    uintptr_t End = Found.End & ~(kHugePageSize - 1);
    if (Start >= End) continue;
    if (Found.IsHeap && madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE) != 0)
      continue;
    for (uintptr_t Block = Start; Block < End && !*StopPntr; Block += kHugePageSize)
      if (Found.IsHeap || MostlyResident(Block))
        madvise(reinterpret_cast<void*>(Block), kHugePageSize, MADV_COLLAPSE);
  }
  *BusyPntr = false;
}
