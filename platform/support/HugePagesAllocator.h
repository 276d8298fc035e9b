// An allocator for large arrays that one thread fills at once: an array of
// a huge page or more gets a mapping of its own, advised for huge pages
// before it is first touched, so that its memory is faulted in 2 MB at a
// time instead of 4 KB at a time, which takes many times longer. A smaller
// one comes from the usual allocator.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

template <typename T>
struct HugePagesAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = HugePagesAllocator<U>;
  };
  HugePagesAllocator() = default;
  template <typename U>
  HugePagesAllocator(const HugePagesAllocator<U>&) noexcept {}

  T* allocate(size_t Count) {
    if (!Large(Count)) return std::allocator<T>::allocate(Count);
    void* Mapping = mmap(nullptr, MappedSize(Count), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Mapping == MAP_FAILED) throw std::bad_alloc();
    madvise(Mapping, MappedSize(Count), MADV_HUGEPAGE);
    return static_cast<T*>(Mapping);
  }
  void deallocate(T* Pntr, size_t Count) noexcept {
    if (!Large(Count)) return std::allocator<T>::deallocate(Pntr, Count);
    munmap(Pntr, MappedSize(Count));
  }

 private:
  static constexpr size_t kHugePageSize = 2 << 20;
  static bool Large(size_t Count) { return Count * sizeof(T) >= kHugePageSize; }
  // Whole huge pages, which the system places on a huge page boundary.
  static size_t MappedSize(size_t Count) {
    return (Count * sizeof(T) + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  }
};
