// The bytes of a message field's items. Grown with realloc, which moves
// the pages of a large block rather than copying them: a field of many
// large items (the archives of a whole library) grows without a copy of
// everything so far at every doubling.
#pragma once

#include <cstddef>

class BMessageBuffer {
 public:
  BMessageBuffer() = default;
  BMessageBuffer(const BMessageBuffer& other);
  BMessageBuffer& operator=(const BMessageBuffer& other);
  BMessageBuffer(BMessageBuffer&& other) noexcept;
  BMessageBuffer& operator=(BMessageBuffer&& other) noexcept;
  ~BMessageBuffer();

  char* data() { return m_Data; }
  const char* data() const { return m_Data; }
  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }

  // Makes the buffer size + added bytes long and gives where the added
  // ones begin, to be written by the caller.
  char* Extend(size_t added);
  // Puts added bytes in place of the removed ones at offset at; the bytes
  // must not lie in the buffer.
  void Splice(size_t at, size_t removed, const char* bytes, size_t added);
  void Reserve(size_t capacity);

 private:
  void Grow(size_t needed);

  char* m_Data = nullptr;
  size_t m_Size = 0;
  size_t m_Capacity = 0;
};
