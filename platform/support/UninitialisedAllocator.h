// An allocator for vectors of plain values that a job fills on several
// threads: growing such a vector leaves its new values unset instead of
// zeroing them, so that the memory of a large one is first touched, and
// its pages faulted in, by the threads that fill it, side by side, rather
// than by the thread that makes it.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  static_assert(std::is_trivially_default_constructible_v<T>);
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* Pntr) noexcept {
    ::new (static_cast<void*>(Pntr)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* Pntr, Arguments&&... Values) {
    ::new (static_cast<void*>(Pntr)) U(std::forward<Arguments>(Values)...);
  }
};
