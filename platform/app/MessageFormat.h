// Constants of the flattened message forms, shared by the writer and the
// reader.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "support/SupportDefs.h"

// The platform's own form.
constexpr uint32 kFormatHaiku = 0x31464D48;          // '1FMH', "HMF1" on disk
constexpr uint32 kFormatHaikuSwapped = 0x484D4631;   // written big-endian
// BeOS R5's form.
constexpr uint32 kFormatR5 = 0x464F4231;             // 'FOB1'
constexpr uint32 kFormatR5Swapped = 0x31424F46;      // written big-endian

constexpr size_t kHeaderSize = 68;
constexpr size_t kFieldHeaderSize = 24;
constexpr uint32 kHashTableSize = 5;

constexpr uint32 kMessageFlagValid = 0x0001;
constexpr uint32 kMessageFlagIsReply = 0x0008;
constexpr uint32 kMessageFlagWasDelivered = 0x0010;
constexpr uint32 kMessageFlagHasSpecifiers = 0x0020;
constexpr uint32 kMessageFlagPassByArea = 0x0080;

constexpr uint16 kFieldFlagValid = 0x0001;
constexpr uint16 kFieldFlagFixedSize = 0x0002;

// Nested messages deeper than this are refused when read.
constexpr int kMaxNestingDepth = 64;

// The platform's hash of a field name. Its char is signed, so bytes of
// 0x80 and above are sign-extended before they are mixed in.
constexpr uint32 HashName(std::string_view name) {
  uint32 hash = 0;
  for (char c : name) {
    hash = (hash << 7) ^ (hash >> 24);
    hash ^= uint32(int32(static_cast<signed char>(c)));
  }
  hash ^= hash << 12;
  return hash;
}

// Whether an item may be added to a field of type: B_BAD_VALUE for no
// bytes or a string without its NUL, B_BAD_TYPE for B_ANY_TYPE. (The items
// of a fixed-size field must also all be the size of the first.)
status_t CheckNewItem(type_code type, std::string_view item);
// A message item given as bytes must be a message; it is kept in the form
// this platform writes, which this gives.
status_t CanonicalMessageItem(const void* data, ssize_t numBytes, std::string* item);

// One value of a fixed-size type from an item's bytes, as the printers of a
// message read them; false when the item is not that type's size.
template <typename T>
bool ReadFixedItem(const void* Bytes, size_t Size, T* Value) {
  if (Size != sizeof(T)) return false;
  memcpy(Value, Bytes, sizeof(T));
  return true;
}
