// The packed UserData block. It starts with a header, the block's size in
// bytes and the number of entries; each entry then holds, in host order:
//   its own size in bytes (4), the key and its NUL,
//   the value's type code (4), whether its items are of fixed size (1),
//   the number of items (4, 0 for the NULL value),
//   each item's size (4) followed by its bytes.
// Sizes are read and written with memcpy, since nothing in the block is
// aligned.

#include "model/UserDataStore.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/FlatMessageWriter.h"
#include "app/MessageFieldSpans.h"
#include "model/CopyBMessageField.h"

namespace {

constexpr size_t kHeaderBytes = 8;

uint32 ReadU32(const char* Position) {
  uint32 Value = 0;
  memcpy(&Value, Position, sizeof Value);
  return Value;
}

void WriteU32(char* Position, uint32 Value) {
  memcpy(Position, &Value, sizeof Value);
}

void AppendU32(std::string& Bytes, uint32 Value) {
  Bytes.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

struct EntryView {
  const char* Key;
  type_code Type;
  bool FixedSize;
  uint32 ItemCount;
  const char* Items;  // the first item's size
};

EntryView ViewEntry(const char* Entry) {
  EntryView View;
  View.Key = Entry + 4;
  const char* Value = View.Key + strlen(View.Key) + 1;
  View.Type = ReadU32(Value);
  View.FixedSize = Value[4] != 0;
  View.ItemCount = ReadU32(Value + 5);
  View.Items = Value + 9;
  return View;
}

const char* NextEntry(const char* Entry) {
  return Entry + ReadU32(Entry);
}

// Appends an entry of Key holding Count items of Type, which
// ForEachItem(Add) gives to Add in turn.
template <typename ForEachItemFunction>
void AppendEntry(std::string* BytesPntr, const char* Key, type_code Type, bool FixedSize,
                 uint32 Count, ForEachItemFunction ForEachItem) {
  std::string& Bytes = *BytesPntr;
  const size_t Start = Bytes.size();
  Bytes.append(4, '\0');  // its size, once known
  Bytes.append(Key, strlen(Key) + 1);
  AppendU32(Bytes, Type);
  Bytes.push_back(FixedSize ? 1 : 0);
  AppendU32(Bytes, Count);
  ForEachItem([&](std::string_view Item) {
    AppendU32(Bytes, uint32(Item.size()));
    Bytes.append(Item);
  });
  WriteU32(Bytes.data() + Start, uint32(Bytes.size() - Start));
}

// An entry of Key holding the "result" field of Value.
std::string EncodeEntry(const char* Key, const BMessage& Value) {
  type_code Type = 0;
  bool FixedSize = true;
  int32 Count = 0;
  if (Value.GetInfo("result", &Type, &FixedSize) != B_OK ||
      Value.GetInfo("result", &Type, &Count) != B_OK)
    Count = 0;
  std::string Entry;
  AppendEntry(&Entry, Key, Type, FixedSize, uint32(Count), [&](auto Add) {
    for (int32 Index = 0; Index < Count; Index++) {
      const void* DataPntr = nullptr;
      ssize_t Size = 0;
      Value.FindData("result", Type, Index, &DataPntr, &Size);
      Add(std::string_view(static_cast<const char*>(DataPntr), size_t(Size)));
    }
  });
  return Entry;
}

// Appends the entry that an archived entry's flattened bytes hold, as
// reading them into a message and copying its "result" would make it;
// false when only that reading is sure of it. A keyless entry adds
// nothing.
bool AppendFlattenedEntry(std::string_view Archived, std::string* BytesPntr) {
  FlattenedMessageView View;
  // An entry holding a message (as its value, above all, which copying
  // would write anew) only that reading is sure of.
  if (!View.Open(Archived) || !View.MessagesOnlyIn({})) return false;
  const FlattenedFieldView Key = View.Find("key");
  if (Key.Type() != B_STRING_TYPE || !Key.Exists() || Key.FirstItem()[0] == '\0') return true;
  const FlattenedFieldView Result = View.Find("result");
  // Copying stops at the first empty item; no item copied is the NULL
  // value.
  uint32 Count = 0;
  if (Result.Type() != B_ANY_TYPE)
    Result.ForEachItem([&](std::string_view Item) {
      if (Item.empty()) return false;
      Count++;
      return true;
    });
  const type_code Type = Count > 0 ? Result.Type() : 0;
  const bool FixedSize = Count > 0 ? Result.FixedSize() : true;
  AppendEntry(BytesPntr, Key.FirstItem().data(), Type, FixedSize, Count, [&](auto Add) {
    uint32 Left = Count;
    Result.ForEachItem([&](std::string_view Item) {
      if (Left == 0) return false;
      Add(Item);
      return --Left > 0;
    });
  });
  return true;
}

// Adds the entry's items to DestPntr as "result", as copying the field of
// a message would.
status_t AddValueTo(const EntryView& View, BMessage* DestPntr) {
  const char* Item = View.Items;
  for (uint32 Index = 0; Index < View.ItemCount; Index++) {
    uint32 Size = ReadU32(Item);
    status_t Status = DestPntr->AddData("result", View.Type, Item + 4, Size, View.FixedSize,
                                        Index == 0 ? int32(View.ItemCount) : 1);
    if (Status != B_OK) return Status;
    Item += 4 + Size;
  }
  return B_OK;
}

BMessage ValueOf(const EntryView& View) {
  BMessage Value(B_SIMPLE_DATA);
  AddValueTo(View, &Value);
  return Value;
}

const char* KeyOf(const std::string& Entry) {
  return Entry.c_str() + 4;
}

}  // namespace

const UserDataStore::value_type& UserDataStore::const_iterator::Entry() const {
  if (!m_EntryMade) {
    EntryView View = ViewEntry(m_Position);
    m_Entry.first = View.Key;
    m_Entry.second = ValueOf(View);
    m_EntryMade = true;
  }
  return m_Entry;
}

UserDataStore::const_iterator& UserDataStore::const_iterator::operator++() {
  m_Position = NextEntry(m_Position);
  m_EntryMade = false;
  return *this;
}

UserDataStore::const_iterator UserDataStore::const_iterator::operator++(int) {
  const_iterator Before = *this;
  ++*this;
  return Before;
}

size_t UserDataStore::size() const {
  return m_Block ? ReadU32(m_Block.get() + 4) : 0;
}

const char* UserDataStore::EntriesBegin() const {
  return m_Block ? m_Block.get() + kHeaderBytes : nullptr;
}

const char* UserDataStore::EntriesEnd() const {
  return m_Block ? m_Block.get() + ReadU32(m_Block.get()) : nullptr;
}

UserDataStore::const_iterator UserDataStore::begin() const {
  return const_iterator(EntriesBegin());
}

UserDataStore::const_iterator UserDataStore::end() const {
  return const_iterator(EntriesEnd());
}

const char* UserDataStore::Locate(const char* Key, bool* Found) const {
  *Found = false;
  const char* Entry = EntriesBegin();
  for (; Entry != EntriesEnd(); Entry = NextEntry(Entry)) {
    int Order = strcasecmp(ViewEntry(Entry).Key, Key);
    if (Order >= 0) {
      *Found = Order == 0;
      break;
    }
  }
  return Entry;
}

UserDataStore::const_iterator UserDataStore::find(const char* Key) const {
  bool Found = false;
  if (Key == nullptr) return end();
  const char* Entry = Locate(Key, &Found);
  return Found ? const_iterator(Entry) : end();
}

BMessage UserDataStore::at(const char* Key) const {
  bool Found = false;
  if (Key == nullptr) return BMessage(B_SIMPLE_DATA);
  const char* Entry = Locate(Key, &Found);
  return Found ? ValueOf(ViewEntry(Entry)) : BMessage(B_SIMPLE_DATA);
}

const char* UserDataStore::FindString(const char* Key, int32 Index) const {
  bool Found = false;
  if (Key == nullptr) return nullptr;
  const char* Entry = Locate(Key, &Found);
  if (!Found) return nullptr;
  EntryView View = ViewEntry(Entry);
  if (View.Type != B_STRING_TYPE || Index < 0 || uint32(Index) >= View.ItemCount) return nullptr;
  const char* Item = View.Items;
  for (int32 Skipped = 0; Skipped < Index; Skipped++) Item += 4 + ReadU32(Item);
  return Item + 4;
}

void UserDataStore::insert_or_assign(const char* Key, const BMessage& Value) {
  bool Found = false;
  if (Key == nullptr || *Key == 0) return;
  const char* Entry = Locate(Key, &Found);
  std::string Replacement = EncodeEntry(Found ? ViewEntry(Entry).Key : Key, Value);
  Replace(Entry, Found ? NextEntry(Entry) : Entry, Replacement, size() + (Found ? 0 : 1));
}

size_t UserDataStore::erase(const char* Key) {
  bool Found = false;
  if (Key == nullptr) return 0;
  const char* Entry = Locate(Key, &Found);
  if (!Found) return 0;
  Replace(Entry, NextEntry(Entry), std::string(), size() - 1);
  return 1;
}

void UserDataStore::FreeBlock::operator()(char* BlockPntr) const {
  free(BlockPntr);
}

void UserDataStore::Replace(const char* From, const char* To, const std::string& Replacement,
                            size_t Count) {
  if (Count == 0) {
    m_Block.reset();
    return;
  }
  // Offsets, since the block may move.
  size_t OldBytes = m_Block ? ReadU32(m_Block.get()) : kHeaderBytes;
  size_t Start = m_Block ? size_t(From - m_Block.get()) : kHeaderBytes;
  size_t Stop = m_Block ? size_t(To - m_Block.get()) : kHeaderBytes;
  size_t NewBytes = OldBytes - (Stop - Start) + Replacement.size();
  char* Block = m_Block.get();
  if (NewBytes > OldBytes) {
    Block = static_cast<char*>(realloc(Block, NewBytes));
    if (Block == nullptr) return;  // out of memory: the store stays as it was
    (void)m_Block.release();
    m_Block.reset(Block);
  }
  memmove(Block + Start + Replacement.size(), Block + Stop, OldBytes - Stop);
  memcpy(Block + Start, Replacement.data(), Replacement.size());
  WriteU32(Block, uint32(NewBytes));
  WriteU32(Block + 4, uint32(Count));
  if (NewBytes < OldBytes) {
    // Shrinking in place cannot fail; a refusal leaves the block larger.
    if (char* Shrunk = static_cast<char*>(realloc(Block, NewBytes))) {
      (void)m_Block.release();
      m_Block.reset(Shrunk);
    }
  }
}

void UserDataStore::WriteFlatArchive(BFlatMessageWriter* WriterPntr) const {
  if (empty()) return;
  WriterPntr->BeginField("UserData", B_MESSAGE_TYPE, false);
  for (const char* Entry = EntriesBegin(); Entry != EntriesEnd(); Entry = NextEntry(Entry)) {
    EntryView View = ViewEntry(Entry);
    WriterPntr->BeginMessage(B_SIMPLE_DATA, View.ItemCount > 0 ? 2 : 1);
    WriterPntr->AddString("key", View.Key);
    if (View.ItemCount > 0) {
      WriterPntr->BeginField("result", View.Type, View.FixedSize);
      const char* Item = View.Items;
      for (uint32 Index = 0; Index < View.ItemCount; Index++) {
        uint32 Size = ReadU32(Item);
        WriterPntr->AddItem(std::string_view(Item + 4, Size));
        Item += 4 + Size;
      }
      WriterPntr->EndField();
    }
    WriterPntr->EndMessage();
  }
  WriterPntr->EndField();
}

status_t UserDataStore::AddToArchive(BMessage* ArchiveMessagePntr) const {
  for (const char* Entry = EntriesBegin(); Entry != EntriesEnd(); Entry = NextEntry(Entry)) {
    EntryView View = ViewEntry(Entry);
    BMessage Archived(B_SIMPLE_DATA);
    status_t Status = Archived.AddString("key", View.Key);
    if (Status == B_OK) Status = AddValueTo(View, &Archived);
    if (Status == B_OK) Status = ArchiveMessagePntr->AddMessage("UserData", &Archived);
    if (Status != B_OK) return Status;
  }
  return B_OK;
}

void UserDataStore::ReadFromArchive(const BMessage* ArchiveMessagePntr) {
  m_Block.reset();
  type_code Type = 0;
  int32 Count = 0;
  if (ArchiveMessagePntr == nullptr ||
      ArchiveMessagePntr->GetInfo("UserData", &Type, &Count) != B_OK || Type != B_MESSAGE_TYPE)
    return;
  std::vector<std::string> Entries;
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage Archived;
    const char* KeyPntr = nullptr;
    if (ArchiveMessagePntr->FindMessage("UserData", Index, &Archived) != B_OK ||
        Archived.FindString("key", &KeyPntr) != B_OK || KeyPntr == nullptr || *KeyPntr == 0)
      continue;  // unreadable or keyless
    BMessage Value(B_SIMPLE_DATA);
    CopyBMessageField(&Archived, &Value, "result", nullptr);  // no "result": the NULL value
    Entries.push_back(EncodeEntry(KeyPntr, Value));
  }
  TakeEntries(std::move(Entries));
}

void UserDataStore::TakeEntries(std::vector<std::string> Entries) {
  auto KeyLess = [](const std::string& A, const std::string& B) {
    return strcasecmp(KeyOf(A), KeyOf(B)) < 0;
  };
  auto SameKey = [](const std::string& A, const std::string& B) {
    return strcasecmp(KeyOf(A), KeyOf(B)) == 0;
  };
  std::stable_sort(Entries.begin(), Entries.end(), KeyLess);
  Entries.erase(std::unique(Entries.begin(), Entries.end(), SameKey), Entries.end());
  std::string Joined;
  for (const std::string& Entry : Entries) Joined += Entry;
  Replace(nullptr, nullptr, Joined, Entries.size());
}

bool UserDataStore::ReadFromFlattened(const FlattenedFieldView& UserDataField) {
  m_Block.reset();
  if (!UserDataField.Exists() || UserDataField.Type() != B_MESSAGE_TYPE) return true;
  // The entries are encoded one after another into a buffer each thread
  // keeps, which a load uses for every object it rebuilds. An archive
  // holds them in key order, each key once, which then needs no sorting.
  thread_local std::string t_Joined;
  std::string& Joined = t_Joined;
  Joined.clear();
  size_t Count = 0;
  size_t Last = 0;  // where the last entry starts
  bool Sure = true;
  bool InOrder = true;
  UserDataField.ForEachItem([&](std::string_view Archived) {
    const size_t Start = Joined.size();
    Sure = AppendFlattenedEntry(Archived, &Joined);
    if (Sure && Joined.size() > Start) {
      if (Count++ > 0 && InOrder)
        InOrder = strcasecmp(Joined.c_str() + Last + 4, Joined.c_str() + Start + 4) < 0;
      Last = Start;
    }
    return Sure;
  });
  if (!Sure) return false;
  if (InOrder) {
    Replace(nullptr, nullptr, Joined, Count);
    return true;
  }
  std::vector<std::string> Entries;
  for (const char* Entry = Joined.data(); Entry != Joined.data() + Joined.size();
       Entry = NextEntry(Entry))
    Entries.emplace_back(Entry, ReadU32(Entry));
  TakeEntries(std::move(Entries));
  return true;
}
