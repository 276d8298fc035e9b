// The fields of a BMessage, in the order they were added, one after the
// other in memory. The first field is kept inside the list itself, so that
// a message of one field (a request, its specifier, a plain reply) costs
// no allocation for its list; a second field moves the list to the heap.
// Moving a field keeps its items where they are (see BMessageBuffer), so
// an item found before a field was added stays valid, as with a vector.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "app/MessageField.h"

class BMessageFieldList {
 public:
  using Field = BMessageField;

  BMessageFieldList() = default;
  BMessageFieldList(const BMessageFieldList& other);
  BMessageFieldList(BMessageFieldList&& other) noexcept;
  BMessageFieldList& operator=(const BMessageFieldList& other);
  BMessageFieldList& operator=(BMessageFieldList&& other) noexcept;
  ~BMessageFieldList();

  Field* begin() { return m_Data; }
  Field* end() { return m_Data + m_Size; }
  const Field* begin() const { return m_Data; }
  const Field* end() const { return m_Data + m_Size; }
  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  Field& back() { return m_Data[m_Size - 1]; }
  Field& operator[](size_t index) { return m_Data[index]; }
  const Field& operator[](size_t index) const { return m_Data[index]; }

  template <typename... Arguments>
  Field& emplace_back(Arguments&&... arguments) {
    if (m_Size == m_Capacity) reserve(m_Capacity * 2);
    Field* field = new (m_Data + m_Size) Field(std::forward<Arguments>(arguments)...);
    m_Size++;
    return *field;
  }
  // Removes the field at position, moving those after it down one place.
  void erase(Field* position);
  void reserve(size_t capacity);
  void clear();

 private:
  bool IsInline() const { return m_Data == InlineField(); }
  Field* InlineField() { return std::launder(reinterpret_cast<Field*>(m_Inline)); }
  const Field* InlineField() const {
    return std::launder(reinterpret_cast<const Field*>(m_Inline));
  }
  // Takes other's fields, leaving it empty and inline; this list is empty.
  void TakeFrom(BMessageFieldList& other) noexcept;
  void ReleaseHeap();

  alignas(Field) unsigned char m_Inline[sizeof(Field)];
  Field* m_Data = InlineField();
  size_t m_Size = 0;
  size_t m_Capacity = 1;
};
