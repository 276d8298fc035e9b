// Work spread over threads: every index of a range, each taken once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

// How many threads a job of Count pieces is worth, each taking at least
// PerThread of them: 1 for a small job, at most the processors there are.
inline unsigned ThreadsFor(size_t Count, size_t PerThread) {
  size_t Wanted = std::max<size_t>(1, Count / std::max<size_t>(1, PerThread));
  return unsigned(std::min<size_t>(Wanted, std::max(1u, std::thread::hardware_concurrency())));
}

// Calls Work(Slice) for every Slice from 1 below Slices, each on a thread
// of its own, and Work(0) on the calling thread; returns when every call
// has returned. The threads are kept between jobs (see
// util/IndexesOnThreads.cpp).
void RunSlicesOnThreads(unsigned Slices, const std::function<void(unsigned)>& Work);

// Work that runs on a kept thread beside the caller, from its making until
// Wait (or the destructor) returns; in a forked child, which keeps no
// threads, at once on the calling thread. Empty when default-made.
class WorkBeside {
 public:
  WorkBeside();
  explicit WorkBeside(std::function<void()> Work);
  WorkBeside(WorkBeside&& Other);
  WorkBeside& operator=(WorkBeside&& Other);
  ~WorkBeside();
  void Wait();

 private:
  struct Running;
  std::unique_ptr<Running> m_Running;
};

// Calls Work(Slice) once for every Slice below Slices (at least one), each
// on a thread of its own, the calling thread taking slice 0. Returns when
// every call has returned.
template <typename WorkFunction>
void ForEachSliceOnThreads(unsigned Slices, WorkFunction Work) {
  if (Slices <= 1) {
    Work(0u);
    return;
  }
  RunSlicesOnThreads(Slices, [&](unsigned Slice) { Work(Slice); });
}

// Calls Work(Index) once for every Index below Count, on Threads threads
// of which the calling thread is one; each takes the next block of
// indexes until none is left. Returns when every call has returned.
template <typename WorkFunction>
void ForEachIndexOnThreads(size_t Count, unsigned Threads, WorkFunction Work) {
  constexpr size_t kBlock = 64;
  std::atomic<size_t> Next{0};
  ForEachSliceOnThreads(Threads, [&](unsigned) {
    for (size_t First = Next.fetch_add(kBlock); First < Count; First = Next.fetch_add(kBlock))
      for (size_t Index = First; Index < std::min(Count, First + kBlock); Index++) Work(Index);
  });
}
