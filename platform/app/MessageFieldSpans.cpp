// Reading a flattened message where it lies: the header, each field header
// in turn, then the items of each field.

#include "app/MessageFieldSpans.h"

#include <algorithm>
#include <thread>

#include "app/MessageFormat.h"

namespace {

uint16 Read16(const char* At) {
  uint16 Value;
  memcpy(&Value, At, sizeof Value);
  return Value;
}

uint32 Read32(const char* At) {
  uint32 Value;
  memcpy(&Value, At, sizeof Value);
  return Value;
}

const char* FieldHeader(const char* Data, uint32 Index) {
  return Data + kHeaderSize + kFieldHeaderSize * size_t(Index);
}

const char* DataStart(const char* Data, uint32 FieldCount) {
  return FieldHeader(Data, FieldCount);
}

// Whether the Length bytes end with the only NUL among them. Field names
// are short, so a plain loop beats a call.
bool OnlyNulLast(const char* Bytes, size_t Length) {
  if (Bytes[Length - 1] != '\0') return false;
  for (size_t Index = 0; Index + 1 < Length; Index++)
    if (Bytes[Index] == '\0') return false;
  return true;
}

constexpr size_t kItemsAhead = 8;
constexpr size_t kLine = 64;

// Where a field's items go: its own list, or told as they are found.
struct ItemsGoing {
  std::vector<std::string_view>* Items = nullptr;
  ItemsAsFound* Found = nullptr;

  void Add(std::string_view Item) {
    if (Items == nullptr) return;
    Items->push_back(Item);
    if (Found != nullptr) Found->Found.store(Items->size(), std::memory_order_release);
  }
};

// Whether the items of a field divide its bytes as the header says; each
// item's bytes are put where Going says on the way. An inner message that
// is not in the platform's own form clears *OwnFormPntr.
bool ItemsDivide(std::string_view Bytes, uint32 Count, bool FixedSize, type_code Type,
                 bool* OwnFormPntr, ItemsGoing Going) {
  // Each item takes at least a byte, or its size word when the sizes vary,
  // so that Count is backed by the bytes before room is made for it.
  if (FixedSize ? Bytes.empty() || Bytes.size() % Count != 0 : Bytes.size() / 4 < Count)
    return false;
  if (Going.Items != nullptr) Going.Items->reserve(Count);
  if (Going.Found != nullptr && Going.Found->Tell) Going.Found->Tell(Count);
  const bool IsString = Type == B_STRING_TYPE;
  if (FixedSize) {
    if (Type == B_MESSAGE_TYPE) *OwnFormPntr = false;  // never written so
    const size_t ItemSize = Bytes.size() / Count;
    for (size_t At = 0; At < Bytes.size(); At += ItemSize) {
      if (IsString && Bytes[At + ItemSize - 1] != '\0') return false;
      Going.Add(Bytes.substr(At, ItemSize));
    }
    return true;
  }
  size_t At = 0;
  for (uint32 Index = 0; Index < Count; Index++) {
    if (Bytes.size() - At < 4) return false;
    const uint32 ItemSize = Read32(Bytes.data() + At);
    At += 4;
    if (ItemSize > Bytes.size() - At) return false;
    if (IsString && (ItemSize == 0 || Bytes[At + ItemSize - 1] != '\0')) return false;
    if (Type == B_MESSAGE_TYPE && (ItemSize < 4 || Read32(Bytes.data() + At) != kFormatHaiku))
      *OwnFormPntr = false;
    Going.Add(Bytes.substr(At, ItemSize));
    // Items a few ahead are asked for while this one is checked: walking
    // many large items, each one's size word a cache miss, would otherwise
    // wait for each in turn. Where that item lies is guessed from this
    // one's size, so the lines either side of the guess are asked for too.
    const size_t Guess = At + kItemsAhead * (4 + size_t(ItemSize));
    if (Guess >= kLine && Guess + kLine < Bytes.size())
      for (const char* Line = Bytes.data() + Guess - kLine; Line <= Bytes.data() + Guess + kLine;
           Line += kLine)
        __builtin_prefetch(Line);
    At += ItemSize;
  }
  return At == Bytes.size();
}

// One field from its header, its name and, with FieldPntr, its items, or
// with FoundPntr those of the field it tells. Fields must lie in the order
// of their headers, each after the last (Cursor).
bool FieldFits(const char* Header, const char* Start, uint32 DataSize, uint32 FieldCount,
               uint64* CursorPntr, std::string_view* NamePntr, bool* OwnFormPntr,
               FlattenedField* FieldPntr, ItemsAsFound* FoundPntr) {
  const uint16 Flags = Read16(Header);
  const uint16 NameLength = Read16(Header + 2);
  const type_code Type = Read32(Header + 4);
  const uint32 Count = Read32(Header + 8);
  const uint32 Size = Read32(Header + 12);
  const uint32 Offset = Read32(Header + 16);
  const int32 Next = int32(Read32(Header + 20));
  if ((Flags & kFieldFlagValid) == 0 || NameLength < 1 || Count < 1) return false;
  if (uint64(Offset) + NameLength + Size > DataSize || Offset < *CursorPntr) return false;
  if (Next < -1 || (Next >= 0 && uint32(Next) >= FieldCount)) return false;
  const char* Name = Start + Offset;
  if (!OnlyNulLast(Name, NameLength)) return false;
  *CursorPntr = uint64(Offset) + NameLength + Size;
  *NamePntr = std::string_view(Name, NameLength - 1u);
  const bool FixedSize = (Flags & kFieldFlagFixedSize) != 0;
  ItemsGoing Going;
  if (FieldPntr != nullptr) {
    FieldPntr->Name = *NamePntr;
    FieldPntr->Type = Type;
    FieldPntr->FixedSize = FixedSize;
    Going.Items = &FieldPntr->Items;
  }
  if (FoundPntr != nullptr && !FoundPntr->Taken && Type == B_MESSAGE_TYPE &&
      *NamePntr == FoundPntr->FieldName) {
    FoundPntr->Taken = true;
    Going = {FoundPntr->Items, FoundPntr};
  }
  return ItemsDivide(std::string_view(Name + NameLength, Size), Count, FixedSize, Type,
                     OwnFormPntr, Going);
}

bool NamesRepeat(std::vector<std::string_view> Names) {
  std::sort(Names.begin(), Names.end());
  return std::adjacent_find(Names.begin(), Names.end()) != Names.end();
}

}  // namespace

std::string_view FlattenedFieldView::FirstItem() const {
  std::string_view First;
  ForEachItem([&](std::string_view Item) {
    First = Item;
    return false;
  });
  return First;
}

bool ItemsAsFound::Take(size_t Index, std::string_view* ItemPntr) const {
  for (;;) {
    const bool WasFinished = Finished.load(std::memory_order_acquire);
    if (Index < Found.load(std::memory_order_acquire)) {
      *ItemPntr = (*Items)[Index];
      return true;
    }
    if (WasFinished) return false;
    std::this_thread::yield();
  }
}

bool FlattenedMessageView::Open(std::string_view Bytes) { return Open(Bytes, nullptr); }

bool FlattenedMessageView::Open(std::string_view Bytes, std::vector<FlattenedField>* FieldsPntr,
                                ItemsAsFound* FoundPntr) {
  const bool Opened = OpenFields(Bytes, FieldsPntr, FoundPntr);
  if (FoundPntr != nullptr) FoundPntr->Finished.store(true, std::memory_order_release);
  return Opened;
}

bool FlattenedMessageView::OpenFields(std::string_view Bytes,
                                      std::vector<FlattenedField>* FieldsPntr,
                                      ItemsAsFound* FoundPntr) {
  *this = FlattenedMessageView();
  const char* Data = Bytes.data();
  const size_t Size = Bytes.size();
  // 1. The header, whose sizes must account for every byte.
  if (Size < kHeaderSize || Read32(Data) != kFormatHaiku) return false;
  const uint32 Flags = Read32(Data + 8);
  if ((Flags & kMessageFlagValid) == 0 || (Flags & kMessageFlagPassByArea) != 0 ||
      Read32(Data + 44) != kHashTableSize)
    return false;
  const uint32 DataSize = Read32(Data + 36);
  const uint32 FieldCount = Read32(Data + 40);
  if (uint64(kHeaderSize) + uint64(kFieldHeaderSize) * FieldCount + DataSize != Size)
    return false;

  // 2. Each field, in the order of the headers, and no name twice. A few
  // names are compared pairwise, which takes no memory.
  constexpr uint32 kFewNames = 16;
  const char* FewNames[kFewNames];  // each set before it is read
  uint16 FewLengths[kFewNames];
  std::vector<std::string_view> ManyNames;
  if (FieldCount > kFewNames) ManyNames.reserve(FieldCount);
  std::vector<FlattenedField> Fields(FieldsPntr != nullptr ? FieldCount : 0);
  uint64 Cursor = 0;
  for (uint32 Index = 0; Index < FieldCount; Index++) {
    std::string_view Name;
    if (!FieldFits(FieldHeader(Data, Index), DataStart(Data, FieldCount), DataSize, FieldCount,
                   &Cursor, &Name, &m_InnerMessagesInOwnForm,
                   FieldsPntr != nullptr ? &Fields[Index] : nullptr, FoundPntr))
      return false;
    if (FieldCount > kFewNames) {
      ManyNames.push_back(Name);
      continue;
    }
    for (uint32 Earlier = 0; Earlier < Index; Earlier++)
      if (FewLengths[Earlier] == Name.size() && memcmp(FewNames[Earlier], Name.data(), Name.size()) == 0)
        return false;
    FewNames[Index] = Name.data();
    FewLengths[Index] = uint16(Name.size());
  }
  if (FieldCount > kFewNames && NamesRepeat(std::move(ManyNames))) return false;
  m_Data = Data;
  m_FieldCount = FieldCount;
  m_What = Read32(Data + 4);
  if (FieldsPntr != nullptr) *FieldsPntr = std::move(Fields);
  return true;
}

FlattenedFieldView FlattenedMessageView::FieldAt(uint32 Index) const {
  const char* Header = FieldHeader(m_Data, Index);
  const uint16 NameLength = Read16(Header + 2);
  const char* Name = DataStart(m_Data, m_FieldCount) + Read32(Header + 16);
  return FlattenedFieldView(std::string_view(Name, NameLength - 1u), Read32(Header + 4),
                            (Read16(Header) & kFieldFlagFixedSize) != 0, Read32(Header + 8),
                            std::string_view(Name + NameLength, Read32(Header + 12)));
}

FlattenedFieldView FlattenedMessageView::Find(std::string_view Name) const {
  // Most names differ by their length, which the header gives.
  const char* Names = DataStart(m_Data, m_FieldCount);
  for (uint32 Tried = 0, Index = m_NextToSearch; Tried < m_FieldCount; Tried++, Index++) {
    if (Index == m_FieldCount) Index = 0;
    const char* Header = FieldHeader(m_Data, Index);
    if (Read16(Header + 2) == Name.size() + 1 &&
        memcmp(Names + Read32(Header + 16), Name.data(), Name.size()) == 0) {
      m_NextToSearch = Index + 1;
      return FieldAt(Index);
    }
  }
  return FlattenedFieldView();
}

bool FlattenedMessageView::MessagesOnlyIn(std::initializer_list<std::string_view> Names) const {
  for (uint32 Index = 0; Index < m_FieldCount; Index++) {
    const FlattenedFieldView Field = FieldAt(Index);
    if (Field.Type() == B_MESSAGE_TYPE &&
        std::find(Names.begin(), Names.end(), Field.Name()) == Names.end())
      return false;
  }
  return true;
}

bool ReadsThroughWhereItLies(std::string_view Bytes, int Depth) {
  FlattenedMessageView View;
  if (Depth > kMaxNestingDepth || !View.Open(Bytes)) return false;
  for (uint32 Index = 0; Index < View.CountFields(); Index++) {
    const FlattenedFieldView Field = View.FieldAt(Index);
    if (Field.Type() != B_MESSAGE_TYPE) continue;
    bool Reads = true;
    Field.ForEachItem([&](std::string_view Item) {
      Reads = ReadsThroughWhereItLies(Item, Depth + 1);
      return Reads;
    });
    if (!Reads) return false;
  }
  return true;
}

status_t LocateFlattenedFields(const char* Data, size_t Size, uint32* WhatPntr,
                               std::vector<FlattenedField>* FieldsPntr, ItemsAsFound* FoundPntr) {
  FlattenedMessageView View;
  if (!View.Open(std::string_view(Data, Size), FieldsPntr, FoundPntr)) return B_BAD_DATA;
  *WhatPntr = View.What();
  return B_OK;
}
