// The archives of a large library made on several threads while they are
// written: the registry in slices of its order, each slice found and its
// archives made apart in memory by whichever maker thread takes it, and
// written slice after slice, in order, by the thread that asked.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/FlatMessageWriter.h"
#include "app/KalvaneApp.h"

class ArchiveSlices {
 public:
  // The registry, which no one changes while its archives are written, in
  // the order they are written.
  explicit ArchiveSlices(const CommandMap& Commands);
  ArchiveSlices(const ArchiveSlices&) = delete;
  ArchiveSlices& operator=(const ArchiveSlices&) = delete;

  // Adds every Command's shallow archive to the writer's open field, as
  // Command::WriteFlatArchive would one after the other. Without a thread
  // to be had, it makes them itself.
  void WriteTo(BFlatMessageWriter* WriterPntr);

 private:
  static void* RunMaker(void* SelfPntr);
  // A maker's work: the next slice not taken, until none is left.
  void MakeSlices();
  BFlatMessageWriter& SlotOf(size_t Slice) { return *m_Slots[Slice % m_Slots.size()]; }
  void Make(size_t Slice, BFlatMessageWriter* WriterPntr) const;
  size_t SliceCount() const;

  const CommandMap& m_Commands;
  // Made slices wait here to be written; a slice is made only once the one
  // before it in its slot is written.
  std::vector<std::unique_ptr<BFlatMessageWriter>> m_Slots;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  size_t m_NextToMake = 0;  // under m_Mutex, as the two below
  size_t m_NextToWrite = 0;
  std::vector<bool> m_Made;  // by slot
};
