// Reading BeOS R5's flattened form: a self-sized byte stream of header,
// field entries and a terminating byte.
#include <cstring>

#include "app/MessageFormat.h"
#include "app/MessageReader.h"

namespace {

constexpr size_t kR5MinimumSize = 18;  // header words, flags, terminator

constexpr uint8 kR5HeaderHasTarget = 0x02;
constexpr uint8 kR5HeaderHasReply = 0x04;
constexpr uint8 kR5HeaderHasSpecifiers = 0x08;

constexpr uint8 kR5FieldValid = 0x01;
constexpr uint8 kR5FieldMini = 0x02;
constexpr uint8 kR5FieldFixedSize = 0x04;
constexpr uint8 kR5FieldSingleItem = 0x08;

}  // namespace

status_t BMessageReader::ReadR5(BMessage* message) {
  if (m_Size < 16)
    return B_BAD_DATA;
  // The checksum at offset 4 is not checked, as the platform does not.
  int32 size = int32(Read32(8));
  if (size < int32(kR5MinimumSize) || size_t(size) != m_Size)
    return B_BAD_DATA;
  if (message != nullptr)
    message->what = Read32(12);

  size_t pos = 16;
  uint8 flags = m_Data[pos++];
  if (flags & kR5HeaderHasTarget)
    pos += 4;
  if (flags & kR5HeaderHasReply)
    pos += 16;
  if (pos >= m_Size)
    return B_BAD_DATA;

  // Fields until the terminating byte, which must be the last one.
  while (m_Data[pos] & kR5FieldValid) {
    status_t status = ReadR5Field(message, &pos, m_Size);
    if (status != B_OK)
      return status;
    if (pos >= m_Size)
      return B_BAD_DATA;
  }
  if (pos != m_Size - 1 || NamesRepeat())
    return B_BAD_DATA;

  // The form keeps no index of the specifier to resolve next; it is the
  // last one added.
  if (message != nullptr && (flags & kR5HeaderHasSpecifiers) != 0) {
    message->m_HasSpecifiers = true;
    type_code type = 0;
    int32 count = 0;
    if (message->GetInfo("specifiers", &type, &count) == B_OK && type == B_MESSAGE_TYPE)
      message->m_CurrentSpecifier = count - 1;
  }
  return B_OK;
}

status_t BMessageReader::ReadR5Field(BMessage* message, size_t* posPntr, size_t end) {
  size_t pos = *posPntr;
  auto fits = [&](uint64 bytes) { return bytes <= end - pos; };

  const uint8 flags = m_Data[pos++];
  const bool mini = (flags & kR5FieldMini) != 0;
  const size_t numberSize = mini ? 1 : 4;
  auto number = [&]() -> int64 {
    int64 value = mini ? int64(m_Data[pos]) : int64(int32(Read32(pos)));
    pos += numberSize;
    return value;
  };

  if (!fits(4))
    return B_BAD_DATA;
  const type_code type = Read32(pos);
  pos += 4;
  int64 count = 1;
  if ((flags & kR5FieldSingleItem) == 0) {
    if (!fits(numberSize))
      return B_BAD_DATA;
    count = number();
  }
  if (!fits(numberSize + 1))
    return B_BAD_DATA;
  const int64 length = number();
  const size_t nameLength = m_Data[pos++];
  if (count < 1 || length < 1 || !fits(uint64(nameLength) + uint64(length)))
    return B_BAD_DATA;

  const char* name = reinterpret_cast<const char*>(m_Data + pos);
  if (memchr(name, '\0', nameLength) != nullptr)
    return B_BAD_DATA;
  const bool fixedSize = (flags & kR5FieldFixedSize) != 0;
  status_t status = StartField(message, std::string_view(name, nameLength), type, fixedSize);
  if (status != B_OK)
    return status;
  pos += nameLength;

  const size_t dataEnd = pos + size_t(length);
  if (fixedSize) {
    if (length % count != 0)
      return B_BAD_DATA;
    const size_t itemSize = size_t(length / count);
    for (; pos < dataEnd; pos += itemSize) {
      status = AddItem(message, m_Data + pos, itemSize);
      if (status != B_OK)
        return status;
    }
  } else {
    // Each item is its size word and bytes, padded to a multiple of 8.
    for (int64 k = 0; k < count; k++) {
      if (dataEnd - pos < 4)
        return B_BAD_DATA;
      const int32 itemSize = int32(Read32(pos));
      if (itemSize < 0)
        return B_BAD_DATA;
      const uint64 padded = (uint64(itemSize) + 4 + 7) & ~uint64(7);
      if (padded > dataEnd - pos)
        return B_BAD_DATA;
      status = AddItem(message, m_Data + pos + 4, size_t(itemSize));
      if (status != B_OK)
        return status;
      pos += size_t(padded);
    }
    if (pos != dataEnd)
      return B_BAD_DATA;
  }
  *posPntr = pos;
  return B_OK;
}
