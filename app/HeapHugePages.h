// The allocator's memory kept in 2 MB pages, so that forking the process
// (the background save) copies one page-table entry per 2 MB instead of
// 512. A pass advises the main heap's whole 2 MB blocks for huge pages and
// collapses them, and the dense blocks of the arenas other threads filled
// (a load's objects lie there), in a thread of its own: collapsing copies the
// memory, which takes a second or so for a heap of some hundred MB, while
// a pass over blocks already collapsed takes milliseconds. Writes while a
// child shares the pages split some blocks again; the next pass mends them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class HeapHugePages {
 public:
  ~HeapHugePages();

  // Starts a pass unless one is still going: when the heap has grown by a
  // block since the last pass began, or always with EvenIfNotGrown.
  void StartPass(bool EvenIfNotGrown);
  // Whether a pass is going.
  bool Busy() const { return m_Busy; }
  // Whether no pass is going, its thread gone: only then may the process
  // fork (the pass's thread ending frees memory, and a child forked
  // meanwhile could find the allocator's lock held for ever).
  bool Settled();

  // A stretch of the allocator's memory, to be passed over.
  struct Stretch {
    uintptr_t Start, End;
    bool IsHeap;
  };

 private:
  static void Pass(const std::vector<Stretch>* StretchesPntr, std::atomic<bool>* BusyPntr,
                   std::atomic<bool>* StopPntr);

  std::thread m_Thread;
  std::vector<Stretch> m_Stretches;  // found by the loop thread, read by the pass
  uintptr_t m_TopAtLastPass = 0;  // the end of the heap when the last pass began
  std::atomic<bool> m_Busy{false};
  std::atomic<bool> m_Stop{false};  // the owner is going away: the pass ends early
};
