// The heap's passes into huge pages: the memory of a grown heap ends up in
// 2 MB pages with its contents unchanged, so does what other threads
// allocated, and a heap that has not grown gets no new pass.

#include "app/HeapHugePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/WaitUntil.h"

namespace {

// Kilobytes of this process's memory in huge pages, or -1 when the kernel
// does not say.
long HugePageKilobytes() {
  std::ifstream Rollup("/proc/self/smaps_rollup");
  std::string Word;
  while (Rollup >> Word)
    if (Word == "AnonHugePages:") {
      long Kilobytes = -1;
      Rollup >> Kilobytes;
      return Kilobytes;
    }
  return -1;
}

// Whether the kernel offers huge pages and can collapse a block into one
// here and now (an older kernel cannot, nor one short of whole 2 MB pages).
bool HugePagesOffered() {
  std::ifstream Mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string Text;
  std::getline(Mode, Text);
  if (Text.empty() || Text.find("[never]") != std::string::npos) return false;
  constexpr size_t kBlock = 2 * 1024 * 1024;
  void* Mapped = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
  if (Mapped == MAP_FAILED) return false;
  char* Block = reinterpret_cast<char*>(
      (reinterpret_cast<uintptr_t>(Mapped) + kBlock - 1) & ~uintptr_t(kBlock - 1));
  std::memset(Block, 1, kBlock);
  bool Collapsed = madvise(Block, kBlock, 25 /* MADV_COLLAPSE */) == 0;
  munmap(Mapped, 2 * kBlock);
  return Collapsed;
}

TEST(HeapHugePages, GrownHeapEndsUpInHugePagesWithItsContents) {
  if (!HugePagesOffered() || HugePageKilobytes() < 0) GTEST_SKIP() << "no huge pages here";
  // 32 MB in small blocks, as a library's objects lie in the heap.
  char* HeapEnd = static_cast<char*>(sbrk(0));
  std::vector<std::unique_ptr<char[]>> Blocks;
  for (int Index = 0; Index < 256 * 1024; Index++) {
    Blocks.emplace_back(new char[128]);
    std::memset(Blocks.back().get(), Index & 0x7f, 128);
  }
  if (static_cast<char*>(sbrk(0)) - HeapEnd < 16 * 1024 * 1024)
    GTEST_SKIP() << "this allocator keeps its blocks outside the heap";
  long Before = HugePageKilobytes();
  HeapHugePages Heap;
  Heap.StartPass(false);
  ASSERT_TRUE(WaitUntil([&] { return !Heap.Busy(); }));
  EXPECT_GE(HugePageKilobytes() - Before, 16 * 1024);
  for (int Index = 0; Index < 256 * 1024; Index += 997)
    ASSERT_EQ(Blocks[Index][127], Index & 0x7f);

  // Nothing grew since: no pass.
  Heap.StartPass(false);
  EXPECT_FALSE(Heap.Busy());
}

TEST(HeapHugePages, MemoryAnotherThreadAllocatedEndsUpInHugePagesToo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no arenas of threads";
#endif
  if (!HugePagesOffered() || HugePageKilobytes() < 0) GTEST_SKIP() << "no huge pages here";
  // 32 MB in small blocks from another thread, in that thread's arena, as
  // the load's threads leave a library.
  std::vector<std::unique_ptr<char[]>> Blocks;
  std::thread Loader([&] {
    for (int Index = 0; Index < 256 * 1024; Index++) {
      Blocks.emplace_back(new char[128]);
      std::memset(Blocks.back().get(), Index & 0x7f, 128);
    }
  });
  Loader.join();
  long Before = HugePageKilobytes();
  HeapHugePages Heap;
  Heap.StartPass(true);
  ASSERT_TRUE(WaitUntil([&] { return !Heap.Busy(); }));
  EXPECT_GE(HugePageKilobytes() - Before, 16 * 1024);
  for (int Index = 0; Index < 256 * 1024; Index += 997)
    ASSERT_EQ(Blocks[Index][127], Index & 0x7f);
}

}  // namespace
