// Making the archives of a large library on several threads.
#include "app/ArchiveSlices.h"

#include "model/Command.h"

namespace {

// A slice is about 1 MB of archives: few enough to hand over cheaply,
// small enough to stay in the caches until written.
constexpr size_t kCommandsPerSlice = 512;
// Making is mostly waiting on memory, so a few threads go faster, while
// writing takes the one that asked.
constexpr size_t kMakers = 4;
constexpr size_t kSlicesAhead = 2 * kMakers;
// Room for a slice of Commands twice as large as usual.
constexpr size_t kSliceBytesReserved = 2 * 1024 * 1024;

}  // namespace

ArchiveSlices::ArchiveSlices(const CommandMap& Commands)
    : m_Commands(Commands), m_Made(kSlicesAhead, false) {
  // The slots' memory is taken here, before any maker starts. In the save's
  // child a thread's first large allocation has the allocator merge the
  // free chunks of the arena it shares with the parent, writing to pages
  // all over it, and each page written is copied first: tens of
  // milliseconds while the makers' stores wait on it.
  for (size_t Slot = 0; Slot < kSlicesAhead; Slot++) {
    m_Slots.push_back(std::make_unique<BFlatMessageWriter>());
    m_Slots.back()->Reserve(kSliceBytesReserved);
  }
}

size_t ArchiveSlices::SliceCount() const {
  return (m_Commands.size() + kCommandsPerSlice - 1) / kCommandsPerSlice;
}

// The slice's first Command is found by its place in the order, so that no
// thread walks the whole registry first.
void ArchiveSlices::Make(size_t Slice, BFlatMessageWriter* WriterPntr) const {
  const size_t End = std::min(m_Commands.size(), (Slice + 1) * kCommandsPerSlice);
  auto Entry = m_Commands.find_by_order(Slice * kCommandsPerSlice);
  for (size_t Index = Slice * kCommandsPerSlice; Index < End; Index++, ++Entry)
    Entry->second->WriteFlatArchive(WriterPntr);
}

void* ArchiveSlices::RunMaker(void* SelfPntr) {
  static_cast<ArchiveSlices*>(SelfPntr)->MakeSlices();
  return nullptr;
}

void ArchiveSlices::MakeSlices() {
  std::unique_lock<std::mutex> Lock(m_Mutex);
  while (m_NextToMake < SliceCount()) {
    const size_t Slice = m_NextToMake++;
    m_Changed.wait(Lock, [&] { return Slice < m_NextToWrite + kSlicesAhead; });
    Lock.unlock();
    BFlatMessageWriter& Slot = SlotOf(Slice);
    Slot.ClearItems();
    Make(Slice, &Slot);
    Lock.lock();
    m_Made[Slice % kSlicesAhead] = true;
    m_Changed.notify_all();
  }
}

void ArchiveSlices::WriteTo(BFlatMessageWriter* WriterPntr) {
  // 1. The makers, as many as can be had.
  std::vector<pthread_t> Makers;
  for (size_t Count = 0; Count < std::min(kMakers, SliceCount()); Count++) {
    pthread_t Thread;
    if (pthread_create(&Thread, nullptr, RunMaker, this) != 0) break;
    Makers.push_back(Thread);
  }
  if (Makers.empty()) {
    for (size_t Slice = 0; Slice < SliceCount(); Slice++) Make(Slice, WriterPntr);
    return;
  }

  // 2. Each slice written once made, its slot then free for a later one.
  for (size_t Slice = 0; Slice < SliceCount(); Slice++) {
    std::unique_lock<std::mutex> Lock(m_Mutex);
    m_Changed.wait(Lock, [&] { return bool(m_Made[Slice % kSlicesAhead]); });
    Lock.unlock();
    WriterPntr->AddItems(SlotOf(Slice));
    Lock.lock();
    m_Made[Slice % kSlicesAhead] = false;
    m_NextToWrite++;
    m_Changed.notify_all();
  }
  for (pthread_t Thread : Makers) pthread_join(Thread, nullptr);
}
