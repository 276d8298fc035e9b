// Locating a flattened message's fields: the header, each field header in
// turn, then the items of each field.

#include "app/MessageFieldSpans.h"

#include <algorithm>
#include <cstring>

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

// The items of a field whose bytes are Bytes; false when they do not
// divide as the header says.
bool LocateItems(std::string_view Bytes, uint32 Count, FlattenedField* FieldPntr) {
  // Each item takes at least a byte, or its size word when the sizes vary,
  // so that Count is backed by the bytes before room is made for it.
  if (FieldPntr->FixedSize ? Bytes.empty() || Bytes.size() % Count != 0
                           : Bytes.size() / 4 < Count)
    return false;
  FieldPntr->Items.reserve(Count);
  if (FieldPntr->FixedSize) {
    const size_t ItemSize = Bytes.size() / Count;
    for (size_t At = 0; At < Bytes.size(); At += ItemSize)
      FieldPntr->Items.push_back(Bytes.substr(At, ItemSize));
  } else {
    size_t At = 0;
    for (uint32 Index = 0; Index < Count; Index++) {
      if (Bytes.size() - At < 4) return false;
      const uint32 ItemSize = Read32(Bytes.data() + At);
      At += 4;
      if (ItemSize > Bytes.size() - At) return false;
      FieldPntr->Items.push_back(Bytes.substr(At, ItemSize));
      At += ItemSize;
    }
    if (At != Bytes.size()) return false;
  }
  if (FieldPntr->Type != B_STRING_TYPE) return true;
  return std::all_of(FieldPntr->Items.begin(), FieldPntr->Items.end(),
                     [](std::string_view Item) { return !Item.empty() && Item.back() == '\0'; });
}

// One field from its header; DataStart is where the data part begins.
// Fields must lie in the order of their headers, each after the last
// (Cursor), which is how messages are written.
bool LocateField(const char* Header, const char* DataStart, uint32 DataSize, uint32 FieldCount,
                 uint64* CursorPntr, FlattenedField* FieldPntr) {
  const uint16 Flags = Read16(Header);
  const uint16 NameLength = Read16(Header + 2);
  const uint32 Count = Read32(Header + 8);
  const uint32 Size = Read32(Header + 12);
  const uint32 Offset = Read32(Header + 16);
  const int32 Next = int32(Read32(Header + 20));
  if ((Flags & kFieldFlagValid) == 0 || NameLength < 1 || Count < 1) return false;
  if (uint64(Offset) + NameLength + Size > DataSize || Offset < *CursorPntr) return false;
  if (Next < -1 || (Next >= 0 && uint32(Next) >= FieldCount)) return false;
  const char* Name = DataStart + Offset;
  if (memchr(Name, '\0', NameLength) != Name + NameLength - 1) return false;
  *CursorPntr = uint64(Offset) + NameLength + Size;

  FieldPntr->Name = std::string_view(Name, NameLength - 1u);
  FieldPntr->Type = Read32(Header + 4);
  FieldPntr->FixedSize = (Flags & kFieldFlagFixedSize) != 0;
  return LocateItems(std::string_view(Name + NameLength, Size), Count, FieldPntr);
}

bool NamesRepeat(const std::vector<FlattenedField>& Fields) {
  std::vector<std::string_view> Names;
  Names.reserve(Fields.size());
  for (const FlattenedField& Field : Fields) Names.push_back(Field.Name);
  std::sort(Names.begin(), Names.end());
  return std::adjacent_find(Names.begin(), Names.end()) != Names.end();
}

}  // namespace

status_t LocateFlattenedFields(const char* Data, size_t Size, uint32* WhatPntr,
                               std::vector<FlattenedField>* FieldsPntr) {
  // 1. The header, whose sizes must account for every byte.
  if (Size < kHeaderSize || Read32(Data) != kFormatHaiku) return B_BAD_DATA;
  const uint32 Flags = Read32(Data + 8);
  if ((Flags & kMessageFlagValid) == 0 || (Flags & kMessageFlagPassByArea) != 0 ||
      Read32(Data + 44) != kHashTableSize)
    return B_BAD_DATA;
  const uint32 DataSize = Read32(Data + 36);
  const uint32 FieldCount = Read32(Data + 40);
  if (uint64(kHeaderSize) + uint64(kFieldHeaderSize) * FieldCount + DataSize != Size)
    return B_BAD_DATA;

  // 2. Each field, in the order of the headers.
  const char* DataStart = Data + kHeaderSize + kFieldHeaderSize * size_t(FieldCount);
  std::vector<FlattenedField> Fields(FieldCount);
  uint64 Cursor = 0;
  for (uint32 Index = 0; Index < FieldCount; Index++)
    if (!LocateField(Data + kHeaderSize + kFieldHeaderSize * size_t(Index), DataStart, DataSize,
                     FieldCount, &Cursor, &Fields[Index]))
      return B_BAD_DATA;
  if (NamesRepeat(Fields)) return B_BAD_DATA;

  *WhatPntr = Read32(Data + 4);
  *FieldsPntr = std::move(Fields);
  return B_OK;
}
