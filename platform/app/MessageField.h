// One named, typed field of a BMessage and its items, kept in one buffer
// in the order and layout the flattened form writes them: a field is
// written with one copy, and a message made of many items costs one
// allocation rather than one per item. The items of a field may be shared,
// read only, with other messages (see BSharedMessages).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MessageBuffer.h"
#include "support/SupportDefs.h"

// The items of one field.
class BFieldItems {
 public:
  explicit BFieldItems(bool fixedSize) : m_FixedSize(fixedSize) {}

  size_t Count() const { return m_Count; }
  // The bytes of item index, which must be below Count(); valid until the
  // items are changed.
  std::string_view Item(size_t index) const;
  // The items as the flattened form holds them, in host order: one after
  // the other, each after its 32-bit size word when the sizes vary.
  std::string_view Bytes() const { return {m_Bytes.data(), m_Bytes.size()}; }

  // The caller checks that an item suits the field (its size, for a
  // fixed-size field). The bytes may be the items' own.
  void Append(std::string_view item);
  void Replace(size_t index, std::string_view item);
  void Remove(size_t index);
  // Appends items already laid out as Bytes() lays them out, each after
  // its size word, of a field whose sizes vary; the caller checked every
  // size word against the bytes.
  void AppendFlattened(std::string_view items);
  // Makes room for count more items of bytes in all, their size words
  // included.
  void Reserve(size_t count, size_t bytes);

 private:
  // Where item index begins in m_Bytes.
  size_t Start(size_t index) const;
  uint32 SizeWordBefore(size_t start) const;

  bool m_FixedSize;
  size_t m_Count = 0;
  BMessageBuffer m_Bytes;
  // Where each item after the first begins in m_Bytes, when the sizes
  // vary (the first begins after its size word); kept by every change of
  // the items.
  std::vector<size_t> m_LaterStarts;
};

class BMessageField {
 public:
  BMessageField(std::string_view name, type_code type, bool fixedSize);
  // A field whose items are shared with whoever else holds them.
  BMessageField(std::string_view name, type_code type, std::shared_ptr<const BFieldItems> items);

  std::string name;
  type_code type = 0;
  bool fixedSize = true;

  size_t Count() const { return Items().Count(); }
  std::string_view Item(size_t index) const { return Items().Item(index); }
  std::string_view Bytes() const { return Items().Bytes(); }

  // Changes of shared items first make the field a copy of its own.
  void Append(std::string_view item) { OwnItems().Append(item); }
  void Replace(size_t index, std::string_view item) { OwnItems().Replace(index, item); }
  void Remove(size_t index) { OwnItems().Remove(index); }
  void AppendFlattened(std::string_view items) { OwnItems().AppendFlattened(items); }
  void Reserve(size_t count, size_t bytes) { OwnItems().Reserve(count, bytes); }
  // Lets the bytes go, leaving a field with no items.
  void Release();

 private:
  const BFieldItems& Items() const { return m_Shared != nullptr ? *m_Shared : m_Own; }
  BFieldItems& OwnItems() {
    if (m_Shared != nullptr)
      Unshare();
    return m_Own;
  }
  void Unshare();

  BFieldItems m_Own;
  std::shared_ptr<const BFieldItems> m_Shared;  // when set, the items, and m_Own is empty
};

// Flattened messages kept as the items of a field outside any message, to
// be added to many messages without copying them into each (see
// BMessage::AddSharedMessages). A message that holds them keeps them as
// they were when added: a later change here makes a copy first.
class BSharedMessages {
 public:
  BSharedMessages();

  size_t Count() const { return m_Items->Count(); }
  std::string_view At(size_t index) const { return m_Items->Item(index); }
  // The bytes the messages take in a flattened field, with their size words.
  size_t Size() const { return m_Items->Bytes().size(); }
  // Bytes that Flatten made of a message, as BMessage::AddFlattenedMessage
  // takes them; other bytes give B_BAD_DATA. Replace needs an index below
  // Count() (else B_BAD_INDEX).
  status_t Add(std::string_view flattened);
  status_t Replace(size_t index, std::string_view flattened);
  void Reserve(size_t count, size_t bytes);

 private:
  BFieldItems& OwnItems();

  std::shared_ptr<BFieldItems> m_Items;

  friend class BMessage;
};

// Whether bytes start with this platform's format and are the size they
// tell, as every flattened message item added as bytes must be.
bool IsFlattenedMessage(std::string_view bytes);
