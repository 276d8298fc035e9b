// Writing a message in the platform's flattened form, little-endian:
// a 68-byte header with a 5-bucket hash table, one 24-byte header per
// field, then each field's name and items.
#include <bit>
#include <cstring>

#include "app/DescriptorWriter.h"
#include "app/Message.h"
#include "app/MessageFormat.h"
#include "app/MessageHeaders.h"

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
    return ssize_t(HeadersSize() + dataSize);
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
  size_t HeadersSize() const { return BMessageHeaders::Size(m_Message.m_Fields.size()); }

  // Writes HeadersSize() bytes to out.
  void WriteHeaders(char* out) const {
    BMessageHeaders headers;
    for (const BMessage::Field& field : m_Message.m_Fields)
      headers.AddField(out, field.name, HashName(field.name), field.type, field.fixedSize, uint32(field.Count()),
                       uint32(FieldDataSize(field)));
    headers.Finish(out, m_Message.what, m_Message.m_HasSpecifiers, m_Message.m_CurrentSpecifier);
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

  const BMessage& m_Message;
};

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

status_t BMessage::Flatten(int fd, ssize_t* size) const {
  ssize_t needed = FlattenedSize();
  if (needed < 0)
    return status_t(needed);
  BMessageFlattener flattener(*this);
  std::string headers(flattener.HeadersSize(), '\0');
  flattener.WriteHeaders(headers.data());
  BDescriptorWriter writer(fd);
  writer.Put(headers.data(), headers.size());
  flattener.WriteData([&writer](const void* bytes, size_t count) { writer.Put(bytes, count); });
  status_t status = writer.Finish();
  if (status != B_OK)
    return status;
  if (size != nullptr)
    *size = ssize_t(writer.Written());
  return B_OK;
}
