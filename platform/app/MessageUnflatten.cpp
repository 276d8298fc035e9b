// Unflattening: recognising the form, reading the platform's own form, and
// the rules every field obeys whichever form it came in.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/MessageFormat.h"
#include "app/MessageReader.h"

namespace {

// How many bytes of each number a fixed-size item of this type is made
// of, for swapping it into host order; 0 when it is bytes to keep.
size_t SwapUnit(type_code type, size_t itemSize) {
  switch (type) {
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
      return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_POINT_TYPE:
    case B_RECT_TYPE:
    case B_MESSENGER_TYPE:
    case B_SIZE_TYPE:
    case B_ALIGNMENT_TYPE:
      return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_OFF_T_TYPE:
      return 8;
    case B_TIME_TYPE:
    case B_SIZE_T_TYPE:
    case B_SSIZE_T_TYPE:
    case B_POINTER_TYPE:
      return itemSize == 4 || itemSize == 8 ? itemSize : 0;
    default:
      return 0;
  }
}

// Writes the item in host order into swapped; false when it is bytes to
// keep as they are.
bool SwapItem(type_code type, std::string_view item, std::string* swapped) {
  size_t unit = SwapUnit(type, item.size());
  if (unit == 0 || item.size() % unit != 0)
    return false;
  swapped->assign(item);
  for (size_t at = 0; at < item.size(); at += unit)
    std::reverse(swapped->begin() + ptrdiff_t(at), swapped->begin() + ptrdiff_t(at + unit));
  return true;
}

// Reads exactly count more bytes into buffer, growing it only as bytes
// arrive, so a size word read from the stream cannot by itself make a
// large allocation.
status_t ReadMore(int fd, std::string* buffer, uint64 count) {
  constexpr size_t kChunk = 64 * 1024;
  while (count > 0) {
    size_t chunk = size_t(std::min<uint64>(count, kChunk));
    size_t start = buffer->size();
    buffer->resize(start + chunk);
    ssize_t n = read(fd, buffer->data() + start, chunk);
    if (n < 0 && errno == EINTR) {
      buffer->resize(start);
      continue;
    }
    if (n < 0)
      return StatusFromErrno(errno);
    if (n == 0)
      return B_BAD_DATA;  // the stream ended inside the message
    buffer->resize(start + size_t(n));
    count -= uint64(n);
  }
  return B_OK;
}

// Makes room at once for the rest of a message read from a plain file, as
// far as the file has the bytes: growing the buffer as they arrive would
// copy them over and over.
void ReserveFromFile(int fd, std::string* buffer, uint64 count) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return;
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || position > info.st_size)
    return;
  buffer->reserve(buffer->size() + size_t(std::min<uint64>(count, uint64(info.st_size - position))));
}

}  // namespace

BMessageReader::BMessageReader(const char* data, size_t size, int depth, NestedMessages nested)
    : m_Data(reinterpret_cast<const unsigned char*>(data)),
      m_Size(size),
      m_Depth(depth),
      m_Nested(nested) {}

uint16 BMessageReader::Read16(size_t offset) const {
  uint16 value;
  memcpy(&value, m_Data + offset, 2);
  return m_Swapped ? __builtin_bswap16(value) : value;
}

uint32 BMessageReader::Read32(size_t offset) const {
  uint32 value;
  memcpy(&value, m_Data + offset, 4);
  return m_Swapped ? __builtin_bswap32(value) : value;
}

status_t BMessageReader::Read(BMessage* message) {
  if (m_Depth > kMaxNestingDepth)
    return B_BAD_DATA;
  if (m_Size < 4)
    return B_BAD_DATA;
  m_Swapped = false;
  switch (Read32(0)) {
    case kFormatHaiku:
      return ReadHaiku(message);
    case kFormatHaikuSwapped:
      m_Swapped = true;
      return ReadHaiku(message);
    case kFormatR5:
      return ReadR5(message);
    case kFormatR5Swapped:
      m_Swapped = true;
      return ReadR5(message);
    default:
      return B_NOT_A_MESSAGE;
  }
}

status_t BMessageReader::ReadInto(BMessage* message, const char* data, size_t size,
                                  NestedMessages nested) {
  if (message->m_Fields.empty()) return ReadIntoEmpty(message, data, size, nested);
  BMessage result;
  status_t status = BMessageReader(data, size, 0, nested).Read(&result);
  if (status != B_OK)
    return status;
  // The delivery state is the receiver's, not the bytes'.
  message->what = result.what;
  message->m_Fields = std::move(result.m_Fields);
  message->m_CurrentSpecifier = result.m_CurrentSpecifier;
  message->m_HasSpecifiers = result.m_HasSpecifiers;
  message->m_WasDelivered = result.m_WasDelivered;
  message->m_IsReply = result.m_IsReply;
  return B_OK;
}

// A message without fields (a received message is one) is read in place:
// on failure only its what and the state the bytes set are put back.
status_t BMessageReader::ReadIntoEmpty(BMessage* message, const char* data, size_t size,
                                       NestedMessages nested) {
  const uint32 what = message->what;
  const int32 currentSpecifier = message->m_CurrentSpecifier;
  const bool hasSpecifiers = message->m_HasSpecifiers, wasDelivered = message->m_WasDelivered,
             isReply = message->m_IsReply;
  // As a message made anew has them, for the bytes to set.
  message->what = 0;
  message->m_CurrentSpecifier = -1;
  message->m_HasSpecifiers = message->m_WasDelivered = message->m_IsReply = false;
  status_t status = BMessageReader(data, size, 0, nested).Read(message);
  if (status == B_OK) return B_OK;
  message->m_Fields.clear();
  message->what = what;
  message->m_CurrentSpecifier = currentSpecifier;
  message->m_HasSpecifiers = hasSpecifiers;
  message->m_WasDelivered = wasDelivered;
  message->m_IsReply = isReply;
  return status;
}

status_t BMessageReader::ReadHaiku(BMessage* message) {
  // The header, and that the sizes it gives account for every byte.
  if (m_Size < kHeaderSize)
    return B_BAD_DATA;
  uint32 flags = Read32(8);
  if ((flags & kMessageFlagValid) == 0 || (flags & kMessageFlagPassByArea) != 0)
    return B_BAD_DATA;
  if (Read32(44) != kHashTableSize)
    return B_BAD_DATA;
  uint32 dataSize = Read32(36);
  uint32 fieldCount = Read32(40);
  uint64 total = uint64(kHeaderSize) + uint64(kFieldHeaderSize) * fieldCount + dataSize;
  if (total != m_Size)
    return B_BAD_DATA;

  // From here on fieldCount is backed by its field headers.
  if (message != nullptr) {
    message->what = Read32(4);
    int32 current = int32(Read32(16));
    message->m_CurrentSpecifier = current < -1 ? -1 : current;
    message->m_HasSpecifiers = (flags & kMessageFlagHasSpecifiers) != 0;
    message->m_WasDelivered = (flags & kMessageFlagWasDelivered) != 0;
    message->m_IsReply = (flags & kMessageFlagIsReply) != 0;
    message->m_Fields.reserve(fieldCount);
  }
  if (fieldCount > kFewNames)
    m_MoreNames.reserve(fieldCount);

  for (size_t i = 0; i < fieldCount; i++) {
    status_t status = ReadHaikuField(message, i, fieldCount, dataSize);
    if (status != B_OK)
      return status;
  }
  if (NamesRepeat() || FieldsOverlap(fieldCount))
    return B_BAD_DATA;
  return B_OK;
}

// Fields may not share bytes: one region read twice would let a small
// input grow into a large message. The regions are checked in field order
// first, the order they are written in, which needs no sorting.
bool BMessageReader::FieldsOverlap(uint32 fieldCount) const {
  auto region = [this](size_t i) {
    size_t header = kHeaderSize + kFieldHeaderSize * i;
    uint64 start = Read32(header + 16);
    return std::make_pair(start, start + Read16(header + 2) + Read32(header + 12));
  };
  uint64 end = 0;
  size_t i = 0;
  for (; i < fieldCount && region(i).first >= end; i++)
    end = region(i).second;
  if (i == fieldCount)
    return false;

  std::vector<std::pair<uint64, uint64>> regions;
  regions.reserve(fieldCount);
  for (i = 0; i < fieldCount; i++)
    regions.push_back(region(i));
  std::sort(regions.begin(), regions.end());
  for (i = 1; i < regions.size(); i++) {
    if (regions[i].first < regions[i - 1].second)
      return true;
  }
  return false;
}

// A name may appear once: a second field of that name could never be
// found.
bool BMessageReader::NamesRepeat() {
  if (m_NameCount <= kFewNames) {
    for (size_t i = 1; i < m_NameCount; i++) {
      for (size_t k = 0; k < i; k++) {
        if (m_FewNames[i] == m_FewNames[k])
          return true;
      }
    }
    return false;
  }
  m_MoreNames.insert(m_MoreNames.end(), m_FewNames, m_FewNames + kFewNames);
  std::sort(m_MoreNames.begin(), m_MoreNames.end());
  return std::adjacent_find(m_MoreNames.begin(), m_MoreNames.end()) != m_MoreNames.end();
}

status_t BMessageReader::ReadHaikuField(BMessage* message, size_t index, uint32 fieldCount,
                                        uint32 dataSize) {
  size_t header = kHeaderSize + kFieldHeaderSize * index;
  uint16 flags = Read16(header);
  uint16 nameLength = Read16(header + 2);
  type_code type = Read32(header + 4);
  uint32 count = Read32(header + 8);
  uint32 size = Read32(header + 12);
  uint32 offset = Read32(header + 16);
  int32 next = int32(Read32(header + 20));

  if ((flags & kFieldFlagValid) == 0 || nameLength < 1 || count < 1)
    return B_BAD_DATA;
  if (uint64(offset) + nameLength + size > dataSize)
    return B_BAD_DATA;
  if (next < -1 || (next >= 0 && uint32(next) >= fieldCount))
    return B_BAD_DATA;

  // The name ends with its only NUL.
  const size_t nameStart = kHeaderSize + kFieldHeaderSize * fieldCount + offset;
  const char* name = reinterpret_cast<const char*>(m_Data + nameStart);
  if (memchr(name, '\0', nameLength) != name + nameLength - 1)
    return B_BAD_DATA;

  // Each item takes at least a byte, or its size word when the sizes vary.
  bool fixedSize = (flags & kFieldFlagFixedSize) != 0;
  if (fixedSize ? size == 0 || size % count != 0 : size / 4 < count)
    return B_BAD_DATA;
  status_t status =
      StartField(message, std::string_view(name, nameLength - 1u), type, fixedSize);
  if (status != B_OK)
    return status;
  // The count and the size are backed by the bytes, checked above.
  if (message != nullptr)
    message->m_Fields.back().Reserve(count, size);

  const size_t start = nameStart + nameLength;
  const size_t end = start + size;
  if (fixedSize) {
    const size_t itemSize = size / count;
    for (size_t at = start; at < end; at += itemSize) {
      status = AddItem(message, m_Data + at, itemSize);
      if (status != B_OK)
        return status;
    }
    return B_OK;
  }

  // Items kept as their bytes are added together, a run at a time: from
  // run up to the item at hand.
  size_t at = start;
  size_t run = start;
  std::string rewritten;
  for (uint32 k = 0; k < count; k++) {
    if (end - at < 4)
      return B_BAD_DATA;
    uint32 itemSize = Read32(at);
    if (itemSize > end - at - 4)
      return B_BAD_DATA;
    bool asIs = true;
    status = CheckItem(message != nullptr, m_Data + at + 4, itemSize, &rewritten, &asIs);
    if (status != B_OK)
      return status;
    // Size words in the other byte order are written anew with each item.
    if (message != nullptr && (m_Swapped || !asIs)) {
      AddRun(message, run, at);
      std::string_view item(reinterpret_cast<const char*>(m_Data) + at + 4, itemSize);
      message->m_Fields.back().Append(asIs ? item : rewritten);
      run = at + 4 + itemSize;
    }
    at += 4 + itemSize;
  }
  if (at != end)
    return B_BAD_DATA;
  if (message != nullptr)
    AddRun(message, run, end);
  return B_OK;
}

void BMessageReader::AddRun(BMessage* message, size_t from, size_t to) {
  if (to > from)
    message->m_Fields.back().AppendFlattened(
        std::string_view(reinterpret_cast<const char*>(m_Data) + from, to - from));
}

status_t BMessageReader::StartField(BMessage* message, std::string_view name, type_code type,
                                    bool fixedSize) {
  if (m_NameCount < kFewNames)
    m_FewNames[m_NameCount] = name;
  else
    m_MoreNames.push_back(name);
  m_NameCount++;
  m_FieldType = type;
  m_FieldFixedSize = fixedSize;
  if (message == nullptr)
    return B_OK;
  message->m_Fields.emplace_back(name, type, fixedSize);
  return B_OK;
}

status_t BMessageReader::AddItem(BMessage* message, const unsigned char* data, size_t size) {
  std::string rewritten;
  bool asIs = true;
  status_t status = CheckItem(message != nullptr, data, size, &rewritten, &asIs);
  if (status != B_OK || message == nullptr)
    return status;
  message->m_Fields.back().Append(
      asIs ? std::string_view(reinterpret_cast<const char*>(data), size) : rewritten);
  return B_OK;
}

status_t BMessageReader::CheckItem(bool keeping, const unsigned char* data, size_t size,
                                   std::string* rewritten, bool* asIs) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (m_FieldType == B_STRING_TYPE && (size == 0 || bytes[size - 1] != '\0'))
    return B_BAD_DATA;
  if (m_FieldType == B_MESSAGE_TYPE)
    return CheckMessageItem(keeping, bytes, size, rewritten, asIs);
  if (keeping && m_Swapped && m_FieldFixedSize)
    *asIs = !SwapItem(m_FieldType, std::string_view(bytes, size), rewritten);
  return B_OK;
}

// An inner message is kept in the form this platform writes. One already
// in that form is checked where it lies, without being built, and kept as
// its bytes: building it, or a copy at every level of nesting, would let
// deep nesting multiply the time and memory. One in another form is read
// into a message and written anew.
status_t BMessageReader::CheckMessageItem(bool keeping, const char* bytes, size_t size,
                                          std::string* rewritten, bool* asIs) {
  uint32 format = 0;
  if (size >= sizeof format)
    memcpy(&format, bytes, sizeof format);
  BMessageReader inner(bytes, size, m_Depth + 1);
  status_t status = B_OK;
  if (!keeping) {
    status = inner.Read(nullptr);
  } else if (format == kFormatHaiku) {
    const char* property = nullptr;
    if (m_Nested == kReadNested &&
        (m_Depth >= kMaxNestingDepth ||
         !IsPlainDirectSpecifier(std::string_view(bytes, size), &property)))
      status = inner.Read(nullptr);
  } else {
    BMessage innerMessage;
    status = inner.Read(&innerMessage);
    if (status == B_OK)
      status = innerMessage.Flatten(rewritten);
    *asIs = false;
  }
  return status == B_NOT_A_MESSAGE ? B_BAD_DATA : status;
}

status_t BMessage::Unflatten(const char* buffer, size_t size) {
  if (buffer == nullptr)
    return B_BAD_VALUE;
  return BMessageReader::ReadInto(this, buffer, size, BMessageReader::kReadNested);
}

status_t BMessage::Unflatten(int fd) {
  // The format word and enough of the header to know the whole size.
  std::string bytes;
  status_t status = ReadMore(fd, &bytes, 4);
  if (status != B_OK)
    return status;
  uint32 format;
  memcpy(&format, bytes.data(), 4);
  const bool swapped = format == kFormatHaikuSwapped || format == kFormatR5Swapped;
  auto word = [&](size_t offset) {
    uint32 value;
    memcpy(&value, bytes.data() + offset, 4);
    return swapped ? __builtin_bswap32(value) : value;
  };

  uint64 total = 0;
  if (format == kFormatHaiku || format == kFormatHaikuSwapped) {
    if ((status = ReadMore(fd, &bytes, kHeaderSize - 4)) != B_OK)
      return status;
    total = uint64(kHeaderSize) + uint64(kFieldHeaderSize) * word(40) + word(36);
  } else if (format == kFormatR5 || format == kFormatR5Swapped) {
    if ((status = ReadMore(fd, &bytes, 8)) != B_OK)
      return status;
    int32 size = int32(word(8));
    if (size < 12)
      return B_BAD_DATA;
    total = uint64(size);
  } else {
    return B_NOT_A_MESSAGE;
  }
  ReserveFromFile(fd, &bytes, total - bytes.size());
  if ((status = ReadMore(fd, &bytes, total - bytes.size())) != B_OK)
    return status;
  return Unflatten(bytes.data(), bytes.size());
}
