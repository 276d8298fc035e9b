// Writing a flattened message to a file as it is made.
#include "app/FlatMessageWriter.h"

#include <cstring>

namespace {

// The size of the large writes: enough to make the system calls few, while
// the buffer stays in the caches.
constexpr size_t kWriteSize = 1024 * 1024;
constexpr size_t kSizeWord = 4;
// Deeper than archives nest: an object, the objects it holds, their
// data, a message among those.
constexpr size_t kNestingReserved = 8;

}  // namespace

BFlatMessageWriter::BFlatMessageWriter(int fd) : m_ToMemory(false), m_Out(fd) {
  // WriteIfDue lets the buffer pass kWriteSize before emptying it, so the second half takes the
  // overrun of the last field or item.
  m_Buffer.reserve(2 * kWriteSize);
}

BFlatMessageWriter::BFlatMessageWriter() : m_ToMemory(true), m_Out(-1) {
  // Below every message stands the field whose items they are.
  Frame& field = m_Frames.emplace_back();
  field.fieldOpen = true;
  field.fieldType = B_MESSAGE_TYPE;
  // With this frame at the bottom, depth 1 means that no message is open; in a writer to a
  // descriptor that is depth 0.
  m_Depth = 1;
}

// Starts a new batch, keeping the buffer's memory and forgetting an earlier failure. It needs
// frame 0, which the memory constructor makes.
void BFlatMessageWriter::ClearItems() {
  m_Buffer.clear();
  m_Frames[0].fieldItems = 0;
  m_Depth = 1;
  m_Status = B_OK;
}

void BFlatMessageWriter::Reserve(size_t size) {
  m_Buffer.reserve(size);
  m_Frames.reserve(kNestingReserved);
}

void BFlatMessageWriter::AddItems(const BFlatMessageWriter& made) {
  Frame* frame = OpenField(true);
  if (!made.m_ToMemory || made.m_Depth != 1)
    Fail(B_BAD_VALUE);
  Fail(made.Status());
  // A null frame has already set m_Status through OpenField, so this test also guards the use of
  // frame below.
  if (m_Status != B_OK)
    return;
  frame->fieldItems += made.ItemCount();
  if (m_Depth > 1 || m_ToMemory) {
    Append(made.m_Buffer.data(), made.m_Buffer.size());
    return;
  }
  // Nothing waits to be filled in: the items go out as they are.
  WriteOut(made.m_Buffer);
}

void BFlatMessageWriter::WriteBehind() {
  if (!m_ToMemory)
    m_WriteBehind = std::make_unique<BWriteBehind>(m_Out.Descriptor());
}

// The headers stand before the data, so their room is set aside now and fieldCount must be the
// exact number of fields to follow; EndMessage fails on a difference.
void BFlatMessageWriter::BeginMessage(uint32 what, size_t fieldCount) {
  const bool nested = m_Depth > 0;
  if (nested)
    OpenField(true);
  // Frames of ended messages stay in the vector and are used again; only a new greatest depth adds
  // one.
  if (m_Frames.size() == m_Depth)
    m_Frames.emplace_back();
  Frame& frame = m_Frames[m_Depth++];
  frame.what = what;
  frame.fieldCount = fieldCount;
  frame.headers = BMessageHeaders();
  frame.fieldOpen = false;
  const size_t headersSize = BMessageHeaders::Size(fieldCount);
  if (nested) {
    frame.sizeWordAt = Position();
    Append("\0\0\0\0", kSizeWord);
    frame.headersAt = Position();
  } else {
    // The outer headers are filled in aside, because the zeros standing for them may have left the
    // buffer before the last field is known.
    m_OuterHeaders.assign(headersSize, '\0');
  }
  if (m_Status == B_OK)
    m_Buffer.append(headersSize, '\0');
}

status_t BFlatMessageWriter::EndMessage() {
  if (m_Depth == (m_ToMemory ? 1 : 0)) {
    Fail(B_BAD_VALUE);
    return m_Status;
  }
  Frame& frame = m_Frames[m_Depth - 1];
  if (frame.fieldOpen || frame.headers.FieldCount() != frame.fieldCount)
    Fail(B_BAD_VALUE);
  if (frame.headers.DataSize() > UINT32_MAX)
    Fail(B_BUFFER_OVERFLOW);
  if (m_Status == B_OK)
    frame.headers.Finish(Headers(), frame.what, false, -1);
  // Headers() depends on m_Depth, so the headers had to be finished first. The frame itself is not
  // removed, and the reference to it stays good below.
  m_Depth--;

  if (m_Depth > 0) {
    // The message is an item of its parent's field, after its size word.
    const uint64 size = Position() - frame.sizeWordAt - kSizeWord;
    // The size leaves out its own word: with the word at position 100 and 60 bytes after it,
    // Position() is 164 and size is 60.
    if (size > UINT32_MAX)
      Fail(B_BUFFER_OVERFLOW);
    const uint32 sizeWord = uint32(size);
    if (m_Status == B_OK)
      memcpy(At(frame.sizeWordAt), &sizeWord, kSizeWord);
    m_Frames[m_Depth - 1].fieldItems++;
    if (m_Depth == 1)
      WriteIfDue();
    return m_Status;
  }

  // The rest first: the headers then take the place of the zeros that
  // stood for them.
  if (m_Status == B_OK) {
    m_Out.Put(m_Buffer.data(), m_Buffer.size());
    m_Out.Finish();
    m_Out.PutAt(0, m_OuterHeaders.data(), m_OuterHeaders.size());
    Fail(m_Out.Finish());
  }
  m_Written += m_Buffer.size();
  m_Buffer.clear();
  m_WriteBehind.reset();
  return m_Status;
}

void BFlatMessageWriter::BeginField(BFieldName name, type_code type, bool fixedSize) {
  if (m_Depth == 0 || m_Frames[m_Depth - 1].fieldOpen) {
    Fail(B_BAD_VALUE);
    return;
  }
  Frame& frame = m_Frames[m_Depth - 1];
  frame.fieldOpen = true;
  frame.fieldName = name.text;
  frame.fieldNameHash = name.hash;
  frame.fieldType = type;
  frame.fieldFixedSize = fixedSize;
  frame.fieldItems = 0;
  Append(name.text.data(), name.text.size());
  // Appends the literal's closing zero, which ends the name. The field's data is measured from
  // after it.
  Append("", 1);
  frame.fieldDataAt = Position();
}

void BFlatMessageWriter::AddItem(std::string_view item) {
  const Frame* frame = OpenField(false);
  if (frame == nullptr)
    return;
  status_t status = CheckNewItem(frame->fieldType, item);
  // Items of a fixed-size field carry no length, so all must match the first: after an 8-byte
  // item, a 4-byte one gives B_BAD_VALUE.
  if (status == B_OK && frame->fieldFixedSize && frame->fieldItems > 0 &&
      item.size() != frame->fieldFirstItemSize)
    status = B_BAD_VALUE;
  // Declared out here because item may become a view of it and is still read by AppendItem.
  std::string canonical;
  if (status == B_OK && frame->fieldType == B_MESSAGE_TYPE) {
    status = CanonicalMessageItem(item.data(), ssize_t(item.size()), &canonical);
    item = canonical;
  }
  Fail(status);
  if (status == B_OK)
    AppendItem(item);
}

void BFlatMessageWriter::AddMessageItem(const BMessage& message) {
  std::string item;
  Fail(message.Flatten(&item));
  if (OpenField(true) != nullptr)
    AppendItem(item);
}

void BFlatMessageWriter::AppendItem(std::string_view item) {
  Frame& frame = m_Frames[m_Depth - 1];
  // Only items of varying size get a length word: the string "ab" with its closing zero takes 4 +
  // 3 = 7 bytes.
  if (!frame.fieldFixedSize) {
    const uint32 sizeWord = uint32(item.size());
    Append(&sizeWord, kSizeWord);
  }
  Append(item.data(), item.size());
  if (frame.fieldItems++ == 0)
    frame.fieldFirstItemSize = item.size();
}

void BFlatMessageWriter::EndField() {
  Frame* open = OpenField(false);
  if (open == nullptr)
    return;
  Frame& frame = *open;
  frame.fieldOpen = false;
  const uint64 size = Position() - frame.fieldDataAt;
  // Refuses a field without items, and one more field than BeginMessage made room for.
  if (frame.fieldItems == 0 || frame.headers.FieldCount() == frame.fieldCount)
    Fail(B_BAD_VALUE);
  if (size > UINT32_MAX)
    Fail(B_BUFFER_OVERFLOW);
  if (m_Status != B_OK)
    return;
  frame.headers.AddField(Headers(), frame.fieldName, frame.fieldNameHash, frame.fieldType,
                         frame.fieldFixedSize, frame.fieldItems, uint32(size));
  if (m_Depth == 1)
    WriteIfDue();
}

void BFlatMessageWriter::AddString(BFieldName name, const char* value) {
  BeginField(name, B_STRING_TYPE, false);
  // A null value fails the writer, yet the field is still closed, so begin and end stay paired.
  if (value == nullptr)
    Fail(B_BAD_VALUE);
  else
    AddItem(std::string_view(value, strlen(value) + 1));
  EndField();
}

void BFlatMessageWriter::AddBool(BFieldName name, bool value) {
  const uint8 byte = value ? 1 : 0;
  BeginField(name, B_BOOL_TYPE, true);
  AddItem(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  EndField();
}

void BFlatMessageWriter::AddInt64(BFieldName name, int64 value) {
  BeginField(name, B_INT64_TYPE, true);
  AddItem(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
  EndField();
}

// The pointer goes into m_Frames, so a BeginMessage that adds a frame can make it stale.
BFlatMessageWriter::Frame* BFlatMessageWriter::OpenField(bool messages) {
  Frame* frame = m_Depth > 0 ? &m_Frames[m_Depth - 1] : nullptr;
  if (frame == nullptr || !frame->fieldOpen || (messages && frame->fieldType != B_MESSAGE_TYPE)) {
    Fail(B_BAD_VALUE);
    return nullptr;
  }
  return frame;
}

// Nested headers lie in m_Buffer, which moves when it grows, so the pointer must be fetched anew
// after an append.
char* BFlatMessageWriter::Headers() {
  return m_Depth == 1 && !m_ToMemory ? m_OuterHeaders.data() : At(m_Frames[m_Depth - 1].headersAt);
}

void BFlatMessageWriter::Append(const void* bytes, size_t size) {
  // After a failure nothing is written, and nothing more need be kept.
  if (m_Status == B_OK)
    m_Buffer.append(static_cast<const char*>(bytes), size);
}

// The first failure is kept. Passing B_OK changes nothing, so callers hand over a status without
// testing it.
void BFlatMessageWriter::Fail(status_t status) {
  if (m_Status == B_OK)
    m_Status = status;
}

// Both callers make sure that m_Depth is 1. Deeper down, a parent's size word and headers still
// have to be filled in within the buffer, so it cannot be emptied there.
void BFlatMessageWriter::WriteIfDue() {
  if (m_Buffer.size() < kWriteSize || m_Status != B_OK || m_ToMemory)
    return;
  WriteOut();
}

void BFlatMessageWriter::WriteOut(std::string_view more) {
  m_Out.Put(m_Buffer.data(), m_Buffer.size());
  if (!more.empty())
    m_Out.Put(more.data(), more.size());
  m_Written += m_Buffer.size() + more.size();
  m_Buffer.clear();
  // m_Out.Written() leaves out bytes that still wait in m_Out's own buffer, so only what has
  // reached the descriptor is reported.
  if (m_WriteBehind)
    m_WriteBehind->Written(m_Out.Written());
}
