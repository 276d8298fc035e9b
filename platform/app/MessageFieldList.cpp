/*
 * Manages the storage and lifetimes of a message's fields by hand, in raw memory where only the
 * first m_Size places hold constructed fields. Moves go through TakeFrom, which moves a single
 * inline field across or takes over the heap block whole. Fields must be destroyed before their
 * block is released, as ReleaseHeap frees memory without running destructors.
 */
#include "app/MessageFieldList.h"

#include <algorithm>
#include <memory>

BMessageFieldList::BMessageFieldList(const BMessageFieldList& other) {
  reserve(other.m_Size);
  std::uninitialized_copy(other.begin(), other.end(), m_Data);
  m_Size = other.m_Size;
}

BMessageFieldList::BMessageFieldList(BMessageFieldList&& other) noexcept { TakeFrom(other); }

BMessageFieldList& BMessageFieldList::operator=(const BMessageFieldList& other) {
  if (this != &other) {
    // Copying first leaves this list as it was if the copy throws.
    BMessageFieldList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

BMessageFieldList& BMessageFieldList::operator=(BMessageFieldList&& other) noexcept {
  if (this != &other) {
    // TakeFrom expects an empty, inline list, so the fields and then the block go first.
    clear();
    ReleaseHeap();
    TakeFrom(other);
  }
  return *this;
}

BMessageFieldList::~BMessageFieldList() {
  clear();
  ReleaseHeap();
}

void BMessageFieldList::TakeFrom(BMessageFieldList& other) noexcept {
  if (other.IsInline()) {
    if (other.m_Size == 1) {
      new (m_Data) Field(std::move(other.m_Data[0]));
      other.m_Data[0].~Field();
    }
  } else {
    m_Data = other.m_Data;
    m_Capacity = other.m_Capacity;
    other.m_Data = other.InlineField();
    other.m_Capacity = 1;
  }
  m_Size = other.m_Size;
  other.m_Size = 0;
}

void BMessageFieldList::ReleaseHeap() {
  if (IsInline()) return;
  ::operator delete(m_Data);
  m_Data = InlineField();
  m_Capacity = 1;
}

void BMessageFieldList::reserve(size_t capacity) {
  if (capacity <= m_Capacity) return;
  Field* moved = static_cast<Field*>(::operator new(capacity * sizeof(Field)));
  std::uninitialized_move(begin(), end(), moved);
  std::destroy(begin(), end());
  if (!IsInline()) ::operator delete(m_Data);
  m_Data = moved;
  m_Capacity = capacity;
}

void BMessageFieldList::erase(Field* position) {
  // Shifts the later fields down by move assignment, then destroys the last place, now a spare.
  std::move(position + 1, end(), position);
  back().~Field();
  m_Size--;
}

void BMessageFieldList::clear() {
  std::destroy(begin(), end());
  // A heap block and its capacity are kept for reuse.
  m_Size = 0;
}
