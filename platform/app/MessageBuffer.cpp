// A message field's bytes, grown with realloc.
#include "app/MessageBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

BMessageBuffer::BMessageBuffer(const BMessageBuffer& other) {
  *this = other;
}

BMessageBuffer& BMessageBuffer::operator=(const BMessageBuffer& other) {
  if (this == &other)
    return *this;
  // With the size at zero, Extend reuses the block already held and reallocates only when other's
  // bytes exceed its capacity.
  m_Size = 0;
  if (other.m_Size > 0)
    memcpy(Extend(other.m_Size), other.m_Data, other.m_Size);
  return *this;
}

BMessageBuffer::BMessageBuffer(BMessageBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Size(std::exchange(other.m_Size, 0)),
      m_Capacity(std::exchange(other.m_Capacity, 0)) {}

BMessageBuffer& BMessageBuffer::operator=(BMessageBuffer&& other) noexcept {
  // The old block goes to other, whose destructor frees it.
  std::swap(m_Data, other.m_Data);
  std::swap(m_Size, other.m_Size);
  std::swap(m_Capacity, other.m_Capacity);
  return *this;
}

BMessageBuffer::~BMessageBuffer() {
  free(m_Data);
}

void BMessageBuffer::Reserve(size_t capacity) {
  if (capacity <= m_Capacity)
    return;
  void* grown = realloc(m_Data, capacity);
  // As a std::vector would when memory runs out.
  if (grown == nullptr)
    throw std::bad_alloc();
  m_Data = static_cast<char*>(grown);
  m_Capacity = capacity;
}

void BMessageBuffer::Grow(size_t needed) {
  // At least doubles the capacity, so repeated small appends seldom reallocate: from 64, a need of
  // 65 gives 128 and a need of 200 gives 200.
  if (needed > m_Capacity)
    Reserve(needed > 2 * m_Capacity ? needed : 2 * m_Capacity);
}

char* BMessageBuffer::Extend(size_t added) {
  Grow(m_Size + added);
  // Taken after Grow, since realloc may have moved the block.
  char* end = m_Data + m_Size;
  m_Size += added;
  return end;
}

void BMessageBuffer::Splice(size_t at, size_t removed, const char* bytes, size_t added) {
  // With size 10, at 2, removed 3 and added 5, the tail of 5 bytes moves from offset 5 to 7 and
  // the size becomes 12.
  const size_t tail = m_Size - at - removed;
  Grow(m_Size - removed + added);
  if (tail > 0)
    memmove(m_Data + at + added, m_Data + at + removed, tail);
  if (added > 0)
    memcpy(m_Data + at, bytes, added);
  m_Size = m_Size - removed + added;
}
