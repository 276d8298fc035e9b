// The headers that begin a flattened message: the 68-byte message header
// with its hash table of field names, then one 24-byte header per field.
// They are written field by field, into bytes the caller keeps; the bytes
// may move between calls.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/MessageFormat.h"

class BMessageHeaders {
 public:
  BMessageHeaders();

  // The bytes the headers of a message of fieldCount fields take.
  static size_t Size(size_t fieldCount) { return kHeaderSize + kFieldHeaderSize * fieldCount; }

  // Writes the header of the next field, nameHash being HashName(name),
  // whose data (its items as the
  // flattened form lays them out) takes size bytes.
  void AddField(char* headers, std::string_view name, uint32 nameHash, type_code type,
                bool fixedSize, uint32 count, uint32 size);
  // Writes the message header, once every field's is written.
  void Finish(char* headers, uint32 what, bool hasSpecifiers, int32 currentSpecifier) const;

  size_t FieldCount() const { return m_FieldCount; }
  // The bytes of the fields' names and data so far, which the message
  // header's 32-bit word must hold.
  uint64 DataSize() const { return m_DataSize; }

 private:
  size_t m_FieldCount = 0;
  uint64 m_DataSize = 0;
  // Each bucket chains its fields in field order: its first field, and the
  // last so far, whose header is given the next one.
  int32 m_FirstInBucket[kHashTableSize];
  int32 m_LastInBucket[kHashTableSize];
};
