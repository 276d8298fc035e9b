// UserDataStore: the UserData of one Command or Field, each key with its
// value, in key order (LessThanCharStringStruct: letter case aside). A
// value is what the "result" field of a 'DATA' message holds: items of one
// type, or nothing, the NULL value. A key keeps the letter case it was
// first stored with.
//
// A library holds four or so of these per Command, most with one short
// entry, so a store is a single heap block of packed entries (none while
// empty) instead of a tree node and a message per entry. Reading makes
// each value back into a 'DATA' message; a change rewrites the block, so a
// change costs the store's size.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Message.h"

class BFlatMessageWriter;
class FlattenedFieldView;

class UserDataStore {
 public:
  // An entry as reading gives it.
  using value_type = std::pair<std::string, BMessage>;

  // Walks the entries in key order; an entry's message is made when it is
  // first looked at, so stepping over entries costs no messages.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = UserDataStore::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return Entry(); }
    pointer operator->() const { return &Entry(); }
    const_iterator& operator++();
    const_iterator operator++(int);
    bool operator==(const const_iterator& Other) const { return m_Position == Other.m_Position; }

   private:
    friend class UserDataStore;
    explicit const_iterator(const char* Position) : m_Position(Position) {}
    const value_type& Entry() const;

    const char* m_Position = nullptr;  // the entry in the block, or the block's end
    mutable bool m_EntryMade = false;
    mutable value_type m_Entry;
  };

  UserDataStore() = default;

  size_t size() const;
  bool empty() const { return m_Block == nullptr; }
  size_t count(const char* Key) const { return find(Key) != end() ? 1 : 0; }
  const_iterator begin() const;
  const_iterator end() const;
  const_iterator find(const char* Key) const;
  const_iterator find(const std::string& Key) const { return find(Key.c_str()); }
  // The value of Key; the NULL value (an empty 'DATA' message) when absent.
  BMessage at(const char* Key) const;
  // The Index'th item of Key's value when that is a string, else null. It
  // points into the store and lasts until the store next changes.
  const char* FindString(const char* Key, int32 Index) const;

  // Stores the "result" field of Value under Key (not null or empty); an
  // entry with that key has its value replaced and keeps its spelling.
  void insert_or_assign(const char* Key, const BMessage& Value);
  size_t erase(const char* Key);

  // The archived form: one "UserData" message per entry, in key order,
  // holding "key" and, unless the value is NULL, the value's "result".
  status_t AddToArchive(BMessage* ArchiveMessagePntr) const;
  // The same field written as flattened bytes.
  void WriteFlatArchive(BFlatMessageWriter* WriterPntr) const;
  // Replaces the store by the entries of an archive, skipping unreadable
  // and keyless ones and the later entries of a repeated key.
  void ReadFromArchive(const BMessage* ArchiveMessagePntr);
  // The same from an archive's "UserData" field where its flattened bytes
  // lie, without building a message. False, with the store empty, when an
  // entry is one that only reading the message is sure of: not in the
  // platform's own form, or holding a message.
  bool ReadFromFlattened(const FlattenedFieldView& UserDataField);

 private:
  // Where Key's entry is (*Found), or where it would go.
  const char* Locate(const char* Key, bool* Found) const;
  // Replaces the entries between From and To by Replacement, with Count
  // the new number of entries. The block is resized in place, so a large
  // store moves only the entries after the change.
  void Replace(const char* From, const char* To, const std::string& Replacement, size_t Count);
  const char* EntriesBegin() const;
  const char* EntriesEnd() const;
  // Replaces the store by the encoded entries, put into key order; of a
  // repeated key the first entry stays.
  void TakeEntries(std::vector<std::string> Entries);

  struct FreeBlock {
    void operator()(char* BlockPntr) const;
  };
  // The header, then the entries in key order; from malloc, for realloc.
  std::unique_ptr<char, FreeBlock> m_Block;
};
