// Where the fields and items of a flattened message lie, for a reader that
// takes a message apart without building it.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "support/SupportDefs.h"

struct FlattenedField {
  std::string_view Name;
  type_code Type = 0;
  bool FixedSize = true;
  std::vector<std::string_view> Items;  // each item's bytes, where they lie
};

// The items of one field of messages, told as FlattenedMessageView::Open
// finds them, each checked as Open checks it, so that readers on other
// threads can take each item as soon as it is found. The first field of
// messages of the name puts its items in *Items in place of its own list:
// Open first makes room for all and calls Tell(Count) (before the first is
// found), and sets Finished as it returns, opened or not.
struct ItemsAsFound {
  ItemsAsFound(std::string_view Name, std::vector<std::string_view>* ItemsPntr)
      : FieldName(Name), Items(ItemsPntr) {}

  // The item at Index, waiting until it is found; false when the finding
  // ended before it.
  bool Take(size_t Index, std::string_view* ItemPntr) const;

  const std::string_view FieldName;
  std::vector<std::string_view>* const Items;
  std::function<void(size_t Count)> Tell;
  std::atomic<size_t> Found{0};  // how many of *Items may be read
  std::atomic<bool> Finished{false};
  bool Taken = false;  // Open's: whether a field took the items
};

// One field of a FlattenedMessageView, its items read where they lie. A
// field the message does not have has no items and type 0.
class FlattenedFieldView {
 public:
  FlattenedFieldView() = default;
  FlattenedFieldView(std::string_view Name, type_code Type, bool FixedSize, uint32 Count,
                     std::string_view Bytes)
      : m_Name(Name), m_Type(Type), m_FixedSize(FixedSize), m_Count(Count), m_Bytes(Bytes) {}

  bool Exists() const { return m_Count > 0; }
  std::string_view Name() const { return m_Name; }
  type_code Type() const { return m_Type; }
  bool FixedSize() const { return m_FixedSize; }
  uint32 Count() const { return m_Count; }
  // Calls Use(Item) with each item's bytes in turn, until it returns false.
  template <typename UseFunction>
  void ForEachItem(UseFunction Use) const;
  // The first item's bytes; empty when the field does not exist.
  std::string_view FirstItem() const;

 private:
  std::string_view m_Name;
  type_code m_Type = 0;
  bool m_FixedSize = true;
  uint32 m_Count = 0;
  std::string_view m_Bytes;  // the items' data, size words included
};

// A message in the platform's own form, written in this machine's byte
// order, that fills the bytes exactly, read where it lies: nothing is
// copied or allocated. The layout and every string item pass the checks a
// BMessageReader makes; inner messages are not read, the caller opens each
// one in turn. Fields must lie in the order of their headers, each after
// the last, which is how messages are written.
class FlattenedMessageView {
 public:
  // False for any other bytes, another form included: such bytes are for
  // the BMessageReader to judge. The view then has no fields.
  bool Open(std::string_view Bytes);
  // The same, with every field and its items put in *FieldsPntr on the
  // way, which walks the items once, and with FoundPntr those of one field
  // told as they are found.
  bool Open(std::string_view Bytes, std::vector<FlattenedField>* FieldsPntr,
            ItemsAsFound* FoundPntr = nullptr);

  uint32 What() const { return m_What; }
  uint32 CountFields() const { return m_FieldCount; }
  FlattenedFieldView FieldAt(uint32 Index) const;
  // The field of that name, or one that does not exist. The search starts
  // after the field last found, so that fields looked up in the order
  // they were written are found at once.
  FlattenedFieldView Find(std::string_view Name) const;
  // Whether every inner message is in the platform's own form, which a
  // BMessageReader reading the bytes as an item (kNestedAlreadyRead)
  // keeps unread; one in another form it reads, and may refuse.
  bool InnerMessagesInOwnForm() const { return m_InnerMessagesInOwnForm; }
  // Whether every field of messages is named one of Names.
  bool MessagesOnlyIn(std::initializer_list<std::string_view> Names) const;

 private:
  const char* m_Data = nullptr;
  bool OpenFields(std::string_view Bytes, std::vector<FlattenedField>* FieldsPntr,
                  ItemsAsFound* FoundPntr);

  uint32 m_What = 0;
  uint32 m_FieldCount = 0;
  bool m_InnerMessagesInOwnForm = true;
  mutable uint32 m_NextToSearch = 0;
};

// Whether the bytes are a message, at nesting level Depth (0 at the top),
// that a BMessageReader reads through, inner messages included, judged
// where they lie; false is no verdict: such bytes are for the reader to
// judge.
bool ReadsThroughWhereItLies(std::string_view Bytes, int Depth);

// The what code and the fields of a message as a FlattenedMessageView
// reads it; B_BAD_DATA for bytes it does not open. The spans point into
// Data.
status_t LocateFlattenedFields(const char* Data, size_t Size, uint32* WhatPntr,
                               std::vector<FlattenedField>* FieldsPntr,
                               ItemsAsFound* FoundPntr = nullptr);

template <typename UseFunction>
void FlattenedFieldView::ForEachItem(UseFunction Use) const {
  if (m_FixedSize) {
    const size_t ItemSize = m_Count == 0 ? 0 : m_Bytes.size() / m_Count;
    for (size_t At = 0; At < m_Bytes.size(); At += ItemSize)
      if (!Use(m_Bytes.substr(At, ItemSize))) return;
    return;
  }
  // The sizes were checked when the message was opened.
  size_t At = 0;
  for (uint32 Index = 0; Index < m_Count; Index++) {
    uint32 ItemSize;
    memcpy(&ItemSize, m_Bytes.data() + At, sizeof ItemSize);
    if (!Use(m_Bytes.substr(At + 4, ItemSize))) return;
    At += 4 + size_t(ItemSize);
  }
}
