// A BMessage field's items in one buffer, and items shared by messages.
#include "app/MessageField.h"

#include <cstdint>
#include <cstring>

#include "app/MessageFormat.h"

namespace {

constexpr size_t kSizeWord = 4;

// Bytes that lie in the buffer must be copied out before the buffer moves.
bool Overlaps(const BMessageBuffer& buffer, std::string_view bytes) {
  // Compared as integers, because the pointers may belong to unrelated blocks, whose order as
  // pointers is unspecified.
  const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
  const auto at = reinterpret_cast<uintptr_t>(bytes.data());
  return !buffer.empty() && at >= begin && at < begin + buffer.size();
}

// Entry k stands for item k + 1, so from is a place in the list and not an item index.
void ShiftStarts(std::vector<size_t>& starts, size_t from, ptrdiff_t by) {
  for (size_t k = from; k < starts.size(); k++)
    starts[k] = size_t(ptrdiff_t(starts[k]) + by);
}

}  // namespace

size_t BFieldItems::Start(size_t index) const {
  return index == 0 ? kSizeWord : m_LaterStarts[index - 1];
}

uint32 BFieldItems::SizeWordBefore(size_t start) const {
  uint32 size;
  // Copied out because items of odd length leave later size words unaligned.
  memcpy(&size, m_Bytes.data() + start - kSizeWord, kSizeWord);
  return size;
}

std::string_view BFieldItems::Item(size_t index) const {
  if (m_FixedSize) {
    // The item size is not stored: 12 bytes with a count of 3 make items of 4. With no items this
    // would divide by zero.
    const size_t itemSize = m_Bytes.size() / m_Count;
    return {m_Bytes.data() + index * itemSize, itemSize};
  }
  const size_t start = Start(index);
  return {m_Bytes.data() + start, SizeWordBefore(start)};
}

void BFieldItems::Append(std::string_view item) {
  // Extend may move the buffer and leave item dangling. The copy lies outside it, so the inner
  // call does not come back here.
  if (Overlaps(m_Bytes, item)) {
    const std::string copy(item);
    Append(copy);
    return;
  }
  const size_t sizeWord = m_FixedSize ? 0 : kSizeWord;
  char* at = m_Bytes.Extend(sizeWord + item.size());
  if (!m_FixedSize) {
    const uint32 size = uint32(item.size());
    memcpy(at, &size, kSizeWord);
    at += kSizeWord;
    // An item of 3 bytes and then one of 5 start at 4 and 11, and only the 11 is listed. Offsets
    // stay right when the block moves.
    if (m_Count > 0)
      m_LaterStarts.push_back(size_t(at - m_Bytes.data()));
  }
  memcpy(at, item.data(), item.size());
  m_Count++;
}

void BFieldItems::Replace(size_t index, std::string_view item) {
  if (Overlaps(m_Bytes, item)) {
    const std::string copy(item);
    Replace(index, copy);
    return;
  }
  if (m_FixedSize) {
    memcpy(m_Bytes.data() + index * item.size(), item.data(), item.size());
    return;
  }
  const size_t start = Start(index);
  const size_t oldSize = SizeWordBefore(start);
  const uint32 newSize = uint32(item.size());
  memcpy(m_Bytes.data() + start - kSizeWord, &newSize, kSizeWord);
  m_Bytes.Splice(start, oldSize, item.data(), item.size());
  // Item index keeps its start; entry index belongs to the item after it. Growing item 0 from 3 to
  // 5 bytes moves the second start from 11 to 13.
  ShiftStarts(m_LaterStarts, index, ptrdiff_t(newSize) - ptrdiff_t(oldSize));
}

void BFieldItems::Remove(size_t index) {
  if (m_FixedSize) {
    const size_t itemSize = m_Bytes.size() / m_Count;
    m_Bytes.Splice(index * itemSize, itemSize, nullptr, 0);
    m_Count--;
    return;
  }
  const size_t start = Start(index);
  const size_t removed = kSizeWord + SizeWordBefore(start);
  m_Bytes.Splice(start - kSizeWord, removed, nullptr, 0);
  // The item after the removed one takes its place in the list of starts,
  // or becomes the first, which the list leaves out.
  const size_t listed = index == 0 ? 0 : index - 1;
  if (listed < m_LaterStarts.size())
    m_LaterStarts.erase(m_LaterStarts.begin() + ptrdiff_t(listed));
  // With items of 3, 5 and 2 bytes the list is 11, 20; removing the middle one takes out 9 bytes
  // and leaves 11.
  ShiftStarts(m_LaterStarts, listed, -ptrdiff_t(removed));
  m_Count--;
}

void BFieldItems::AppendFlattened(std::string_view items) {
  const size_t base = m_Bytes.size();
  memcpy(m_Bytes.Extend(items.size()), items.data(), items.size());
  // Hops from size word to size word to count the items and list their starts.
  for (size_t at = base; at < m_Bytes.size(); m_Count++) {
    const size_t start = at + kSizeWord;
    if (m_Count > 0)
      m_LaterStarts.push_back(start);
    at = start + SizeWordBefore(start);
  }
}

void BFieldItems::Reserve(size_t count, size_t bytes) {
  m_Bytes.Reserve(m_Bytes.size() + bytes);
  // The first item of a field has no entry there.
  const size_t listed = m_Count == 0 && count > 0 ? count - 1 : count;
  if (!m_FixedSize && listed > 0)
    m_LaterStarts.reserve(m_LaterStarts.size() + listed);
}

// --- a field ---------------------------------------------------------------

BMessageField::BMessageField(std::string_view fieldName, type_code fieldType, bool isFixedSize)
    : name(fieldName), type(fieldType), fixedSize(isFixedSize), m_Own(isFixedSize) {}

BMessageField::BMessageField(std::string_view fieldName, type_code fieldType,
                             std::shared_ptr<const BFieldItems> items)
    : name(fieldName), type(fieldType), fixedSize(false), m_Own(false), m_Shared(std::move(items)) {}

void BMessageField::Unshare() {
  // Copied before the reset, which frees the items if this field was their last holder.
  m_Own = *m_Shared;
  m_Shared.reset();
}

void BMessageField::Release() {
  m_Shared.reset();
  // Fresh items of the same kind, so the field can be appended to again; the old bytes are freed
  // with the temporary.
  m_Own = BFieldItems(fixedSize);
}

// --- shared messages --------------------------------------------------------

bool IsFlattenedMessage(std::string_view bytes) {
  uint32 words[11];
  if (bytes.size() < kHeaderSize)
    return false;
  // words[9] and words[10] lie at bytes 36 and 40 of the header. The sum below is made in 64 bits,
  // so a huge field count cannot wrap round to a matching size.
  memcpy(words, bytes.data(), sizeof words);
  // The format word, then the data size and the field count.
  return words[0] == kFormatHaiku &&
         kHeaderSize + kFieldHeaderSize * uint64(words[10]) + words[9] == bytes.size();
}

BSharedMessages::BSharedMessages() : m_Items(std::make_shared<BFieldItems>(false)) {}

// Copy on write: at a use count of 1 only this object holds the items, and they change in place.
BFieldItems& BSharedMessages::OwnItems() {
  // Held by a message too: that message keeps the items as they are.
  if (m_Items.use_count() > 1)
    m_Items = std::make_shared<BFieldItems>(*m_Items);
  return *m_Items;
}

status_t BSharedMessages::Add(std::string_view flattened) {
  if (!IsFlattenedMessage(flattened))
    return B_BAD_DATA;
  OwnItems().Append(flattened);
  return B_OK;
}

status_t BSharedMessages::Replace(size_t index, std::string_view flattened) {
  // Both checks come before OwnItems, so a refused call makes no copy of shared items.
  if (index >= Count())
    return B_BAD_INDEX;
  if (!IsFlattenedMessage(flattened))
    return B_BAD_DATA;
  OwnItems().Replace(index, flattened);
  return B_OK;
}

void BSharedMessages::Reserve(size_t count, size_t bytes) {
  OwnItems().Reserve(count, bytes);
}
