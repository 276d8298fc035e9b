// Writing a message in the platform's flattened form, little-endian:
// a 68-byte header with a 5-bucket hash table, one 24-byte header per
// field, then each field's name and items.
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "app/Message.h"
#include "app/MessageFormat.h"

// Values are kept in host order and written as they are.
static_assert(std::endian::native == std::endian::little,
              "the flattened form is written little-endian, in host order");

class BMessageFlattener {
 public:
  explicit BMessageFlattener(const BMessage& message) : m_Message(message) {}

  // The size of the flattened form, or B_BUFFER_OVERFLOW when a size does
  // not fit its 32-bit word.
  ssize_t Size() const {
    uint64 dataSize = 0;
    for (const BMessage::Field& field : m_Message.m_Fields) {
      uint64 fieldSize = FieldDataSize(field);
      if (fieldSize > UINT32_MAX)
        return B_BUFFER_OVERFLOW;
      dataSize += field.name.size() + 1 + fieldSize;
    }
    if (dataSize > UINT32_MAX)
      return B_BUFFER_OVERFLOW;
    return ssize_t(kHeaderSize + kFieldHeaderSize * m_Message.m_Fields.size() + dataSize);
  }

  // Writes Size() bytes to out.
  void Write(char* out) const {
    WriteHeaders(out);
    char* data = out + HeadersSize();
    WriteData([&data](const void* bytes, size_t size) {
      memcpy(data, bytes, size);
      data += size;
    });
  }

  // The message header and the field headers, which come before the data.
  size_t HeadersSize() const { return kHeaderSize + kFieldHeaderSize * m_Message.m_Fields.size(); }

  // Writes HeadersSize() bytes to out.
  void WriteHeaders(char* out) const {
    const std::vector<BMessage::Field>& fields = m_Message.m_Fields;
    char* fieldHeader = out + kHeaderSize;
    uint32 dataOffset = 0;

    // Each bucket chains its fields in field order.
    int32 buckets[kHashTableSize];
    int32 lastInBucket[kHashTableSize];
    for (size_t b = 0; b < kHashTableSize; b++)
      buckets[b] = lastInBucket[b] = -1;

    for (size_t i = 0; i < fields.size(); i++) {
      const BMessage::Field& field = fields[i];
      uint32 bucket = HashName(field.name) % kHashTableSize;
      if (lastInBucket[bucket] < 0)
        buckets[bucket] = int32(i);
      else
        Put32(out + kHeaderSize + kFieldHeaderSize * size_t(lastInBucket[bucket]), 20, int32(i));
      lastInBucket[bucket] = int32(i);

      uint16 flags = kFieldFlagValid | (field.fixedSize ? kFieldFlagFixedSize : 0);
      uint16 nameLength = uint16(field.name.size() + 1);
      uint32 fieldSize = uint32(FieldDataSize(field));
      memcpy(fieldHeader + 0, &flags, 2);
      memcpy(fieldHeader + 2, &nameLength, 2);
      Put32(fieldHeader, 4, field.type);
      Put32(fieldHeader, 8, uint32(field.Count()));
      Put32(fieldHeader, 12, fieldSize);
      Put32(fieldHeader, 16, dataOffset);
      Put32(fieldHeader, 20, -1);
      fieldHeader += kFieldHeaderSize;
      dataOffset += nameLength + fieldSize;
    }

    uint32 flags = kMessageFlagValid | (m_Message.m_HasSpecifiers ? kMessageFlagHasSpecifiers : 0);
    Put32(out, 0, kFormatHaiku);
    Put32(out, 4, m_Message.what);
    Put32(out, 8, flags);
    Put32(out, 12, -1);  // target
    Put32(out, 16, m_Message.m_CurrentSpecifier);
    for (size_t offset = 20; offset < 36; offset += 4)
      Put32(out, offset, -1);  // message area, reply port, target and team
    Put32(out, 36, dataOffset);
    Put32(out, 40, uint32(fields.size()));
    Put32(out, 44, kHashTableSize);
    for (size_t b = 0; b < kHashTableSize; b++)
      Put32(out, 48 + 4 * b, buckets[b]);
  }

  // Hands the data after the headers to put, piece by piece: each field's
  // name, then its items, which the field keeps as they are written.
  template <typename Put>
  void WriteData(Put put) const {
    for (const BMessage::Field& field : m_Message.m_Fields) {
      put(field.name.c_str(), field.name.size() + 1);
      put(field.Bytes().data(), field.Bytes().size());
    }
  }

 private:
  static uint64 FieldDataSize(const BMessage::Field& field) { return field.Bytes().size(); }

  template <typename T>
  static void Put32(char* base, size_t offset, T value) {
    uint32 word = uint32(value);
    memcpy(base + offset, &word, 4);
  }

  const BMessage& m_Message;
};

// The platform's name hash. Its char is signed, so bytes of 0x80 and above
// are sign-extended before they are mixed in.
uint32 HashName(const std::string& name) {
  uint32 hash = 0;
  for (char c : name) {
    hash = (hash << 7) ^ (hash >> 24);
    hash ^= uint32(int32(static_cast<signed char>(c)));
  }
  hash ^= hash << 12;
  return hash;
}

ssize_t BMessage::FlattenedSize() const {
  return BMessageFlattener(*this).Size();
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
  if (buffer == nullptr)
    return B_BAD_VALUE;
  ssize_t needed = FlattenedSize();
  if (needed < 0)
    return status_t(needed);
  if (size < needed)
    return B_BUFFER_OVERFLOW;
  BMessageFlattener(*this).Write(buffer);
  return B_OK;
}

status_t BMessage::Flatten(std::string* out) const {
  if (out == nullptr)
    return B_BAD_VALUE;
  ssize_t needed = FlattenedSize();
  if (needed < 0)
    return status_t(needed);
  out->assign(size_t(needed), '\0');
  BMessageFlattener(*this).Write(out->data());
  return B_OK;
}

namespace {

// Writes to a descriptor through a buffer of its own, so that a large
// message is never made whole in memory; the first failure sticks.
class BufferedWriter {
 public:
  explicit BufferedWriter(int fd) : m_Fd(fd) { m_Buffer.reserve(kBufferSize); }

  void Put(const void* bytes, size_t size) {
    if (m_Buffer.size() + size > kBufferSize)
      Flush();
    if (size >= kBufferSize)
      WriteAll(static_cast<const char*>(bytes), size);
    else
      m_Buffer.append(static_cast<const char*>(bytes), size);
  }

  status_t Finish() {
    Flush();
    return m_Status;
  }

  size_t Written() const { return m_Written; }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  void Flush() {
    WriteAll(m_Buffer.data(), m_Buffer.size());
    m_Buffer.clear();
  }

  void WriteAll(const char* bytes, size_t size) {
    size_t done = 0;
    while (m_Status == B_OK && done < size) {
      ssize_t n = write(m_Fd, bytes + done, size - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        m_Status = StatusFromErrno(errno);
      else
        done += size_t(n);
    }
    m_Written += done;
  }

  int m_Fd;
  std::string m_Buffer;
  status_t m_Status = B_OK;
  size_t m_Written = 0;
};

}  // namespace

status_t BMessage::Flatten(int fd, ssize_t* size) const {
  ssize_t needed = FlattenedSize();
  if (needed < 0)
    return status_t(needed);
  BMessageFlattener flattener(*this);
  std::string headers(flattener.HeadersSize(), '\0');
  flattener.WriteHeaders(headers.data());
  BufferedWriter writer(fd);
  writer.Put(headers.data(), headers.size());
  flattener.WriteData([&writer](const void* bytes, size_t count) { writer.Put(bytes, count); });
  status_t status = writer.Finish();
  if (status != B_OK)
    return status;
  if (size != nullptr)
    *size = ssize_t(writer.Written());
  return B_OK;
}
