// The headers of a flattened message, little-endian, in host order.
#include "app/MessageHeaders.h"

#include <cstring>

namespace {

// The cast turns -1 into 0xFFFFFFFF and keeps the low 32 bits of a wider value. Copying by memcpy
// lets base have any alignment.
template <typename T>
void Put32(char* base, size_t offset, T value) {
  uint32 word = uint32(value);
  memcpy(base + offset, &word, 4);
}

}  // namespace

// -1 marks an empty bucket: AddField tests the last index for it, and Finish writes the first
// index out as it stands.
BMessageHeaders::BMessageHeaders() {
  for (size_t b = 0; b < kHashTableSize; b++)
    m_FirstInBucket[b] = m_LastInBucket[b] = -1;
}

void BMessageHeaders::AddField(char* headers, std::string_view name, uint32 nameHash,
                               type_code type, bool fixedSize, uint32 count, uint32 size) {
  const int32 index = int32(m_FieldCount);
  const uint32 bucket = nameHash % kHashTableSize;
  // A later field of a bucket is linked by patching the header already written for the one before
  // it. If fields 0 and 3 share a bucket, adding 3 writes 3 at offset 20 of field 0's header.
  if (m_LastInBucket[bucket] < 0)
    m_FirstInBucket[bucket] = index;
  else
    Put32(headers + kHeaderSize + kFieldHeaderSize * size_t(m_LastInBucket[bucket]), 20, index);
  m_LastInBucket[bucket] = index;

  char* fieldHeader = headers + kHeaderSize + kFieldHeaderSize * m_FieldCount;
  const uint16 flags = kFieldFlagValid | (fixedSize ? kFieldFlagFixedSize : 0);
  const uint16 nameLength = uint16(name.size() + 1);
  memcpy(fieldHeader + 0, &flags, 2);
  memcpy(fieldHeader + 2, &nameLength, 2);
  Put32(fieldHeader, 4, type);
  Put32(fieldHeader, 8, count);
  Put32(fieldHeader, 12, size);
  // The field's data offset counts from the end of the headers, so it is taken before this field's
  // own bytes are added. A first field with a 4-letter name and 4 data bytes puts the second at 5
  // + 4 = 9.
  Put32(fieldHeader, 16, m_DataSize);
  // Ends the chain here until a later field of the same bucket overwrites it.
  Put32(fieldHeader, 20, -1);
  m_FieldCount++;
  m_DataSize += nameLength + uint64(size);
}

void BMessageHeaders::Finish(char* headers, uint32 what, bool hasSpecifiers,
                             int32 currentSpecifier) const {
  const uint32 flags = kMessageFlagValid | (hasSpecifiers ? kMessageFlagHasSpecifiers : 0);
  Put32(headers, 0, kFormatHaiku);
  Put32(headers, 4, what);
  Put32(headers, 8, flags);
  Put32(headers, 12, -1);  // target
  Put32(headers, 16, currentSpecifier);
  for (size_t offset = 20; offset < 36; offset += 4)
    Put32(headers, offset, -1);  // message area, reply port, target and team
  Put32(headers, 36, m_DataSize);
  Put32(headers, 40, uint32(m_FieldCount));
  Put32(headers, 44, kHashTableSize);
  for (size_t b = 0; b < kHashTableSize; b++)
    Put32(headers, 48 + 4 * b, m_FirstInBucket[b]);
}
