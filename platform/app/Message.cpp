// BMessage's fields: adding, finding, replacing and removing typed values.
#include "app/Message.h"

#include "app/MessageFormat.h"
#include "app/MessageReader.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// A field name must fit the 16-bit length word of the flattened form,
// its NUL included.
constexpr size_t kMaxNameLength = 65534;

// The search for the NUL stops after 65535 bytes, so a longer or unterminated name is refused
// without being read to its end. A name of 65534 characters passes, as with its NUL it makes
// 65535, the most a 16-bit word holds. An empty name passes too.
bool IsValidName(const char* name) {
  return name != nullptr && strnlen(name, kMaxNameLength + 1) <= kMaxNameLength;
}

// The view points at the caller's value and copies nothing, so it must not outlive that value. The
// bytes are in the order the machine keeps them in memory.
template <typename T>
std::string_view BytesOf(const T& value) {
  return std::string_view(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A string item ends with its NUL.
std::string_view StringItem(const char* text) {
  // "ab" gives three bytes and "" gives one, so an empty string is still a non-empty item and gets
  // past the size check in CheckNewItem.
  return std::string_view(text, strlen(text) + 1);
}

}  // namespace

// --- construction ----------------------------------------------------------

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command) : what(command) {}

// The delivery flags and the reply target are not named here, so they start at their defaults: a
// copy holds the content, not the right to answer the original's sender.
BMessage::BMessage(const BMessage& other)
    : what(other.what),
      m_Fields(other.m_Fields),
      m_CurrentSpecifier(other.m_CurrentSpecifier),
      m_HasSpecifiers(other.m_HasSpecifiers) {}

BMessage& BMessage::operator=(const BMessage& other) {
  // Without this test, assigning a message to itself would reach ClearDeliveryState and lose its
  // own reply target.
  if (this == &other)
    return *this;
  what = other.what;
  m_Fields = other.m_Fields;
  m_CurrentSpecifier = other.m_CurrentSpecifier;
  m_HasSpecifiers = other.m_HasSpecifiers;
  // The old reply target belonged to the content just overwritten. If it stayed, a reply to the
  // new content would go to the sender of the old.
  ClearDeliveryState();
  return *this;
}

BMessage::~BMessage() = default;

// Touches neither the command nor the fields. Resetting the target gives up only what this message
// holds of it.
void BMessage::ClearDeliveryState() {
  m_WasDelivered = false;
  m_IsReply = false;
  m_ReplySent = false;
  m_SourceWaiting = false;
  m_ReplyTarget.reset();
}

// --- information -----------------------------------------------------------

BMessage::Field* BMessage::FindField(const char* name) {
  // The name's length is taken once; most fields then differ by theirs.
  const std::string_view wanted(name);
  // A linear search in which the first match wins. The name must not be null, since a string_view
  // cannot be made from one; callers test that first. The result points into m_Fields, so don't
  // keep it while fields are added or removed.
  for (Field& field : m_Fields) {
    if (field.name == wanted)
      return &field;
  }
  return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const {
  // Casting const away is sound here because the search itself changes nothing.
  return const_cast<BMessage*>(this)->FindField(name);
}

// The index counts only the fields of the requested type. With an int32 "a", a string "b" and an
// int32 "c", asking for int32 at index 1 counts "a" as 0, skips "b" and returns "c".
status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
  // This compares against all fields, whatever their type, so an empty message answers B_BAD_INDEX
  // here and never B_BAD_TYPE.
  if (index < 0 || size_t(index) >= m_Fields.size())
    return B_BAD_INDEX;
  int32 counter = -1;
  for (const Field& field : m_Fields) {
    if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
      continue;
    if (++counter != index)
      continue;
    // The caller gets a pointer to the field's own name, which lasts only while that field is
    // neither renamed nor removed.
    if (nameFound != nullptr)
      *nameFound = field.name.c_str();
    if (typeFound != nullptr)
      *typeFound = field.type;
    if (countFound != nullptr)
      *countFound = int32(field.Count());
    return B_OK;
  }
  // The counter still stands at -1 when no field had the type. If one field had it and index 1 was
  // asked for, the counter ends at 0 and the index is to blame.
  return counter == -1 ? B_BAD_TYPE : B_BAD_INDEX;
}

// Both results are optional, and on an error neither is written, so callers must look at the
// status before using them.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
  if (name == nullptr)
    return B_BAD_VALUE;
  const Field* field = FindField(name);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  if (typeFound != nullptr)
    *typeFound = field->type;
  if (countFound != nullptr)
    *countFound = int32(field->Count());
  return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const {
  if (name == nullptr)
    return B_BAD_VALUE;
  const Field* field = FindField(name);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  if (typeFound != nullptr)
    *typeFound = field->type;
  if (fixedSize != nullptr)
    *fixedSize = field->fixedSize;
  return B_OK;
}

// Counts fields, not items: a name holding five int32 values adds one.
int32 BMessage::CountNames(type_code type) const {
  int32 count = 0;
  for (const Field& field : m_Fields) {
    if (type == B_ANY_TYPE || field.type == type)
      count++;
  }
  return count;
}

bool BMessage::IsEmpty() const {
  return m_Fields.empty();
}

// The command and the delivery state stay, so a delivered message that has been emptied keeps its
// reply target.
void BMessage::MakeEmpty() {
  m_Fields.clear();
  m_CurrentSpecifier = -1;
  m_HasSpecifiers = false;
}

// Takes the command as four characters, highest byte first. '_ABC' is 0x5F414243, so a is '_' and
// the other three are upper case, which makes it true; '_AB1' fails on its last character.
bool BMessage::IsSystem() const {
  const char a = char(what >> 24), b = char(what >> 16), c = char(what >> 8), d = char(what);
  // isupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  auto upper = [](char ch) { return isupper(static_cast<unsigned char>(ch)) != 0; };
  return a == '_' && upper(b) && upper(c) && upper(d);
}

bool BMessage::IsReply() const {
  return m_IsReply;
}

status_t BMessage::Rename(const char* oldName, const char* newName) {
  if (oldName == nullptr || !IsValidName(newName))
    return B_BAD_VALUE;
  Field* field = FindField(oldName);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  // This has to come before the search for the new name, which would otherwise find this very
  // field and answer B_NAME_IN_USE.
  if (strcmp(oldName, newName) == 0)
    return B_OK;
  if (FindField(newName) != nullptr)
    return B_NAME_IN_USE;
  // Only the name changes; the field keeps its items and its place in the order that GetInfo
  // counts by.
  field->name = newName;
  return B_OK;
}

// --- adding ----------------------------------------------------------------

status_t BMessage::AddValue(const char* name, type_code type, std::string_view value,
                            bool isFixedSize) {
  // The typed adders all end here. Name and item are checked before a field is made, so a refused
  // add never leaves an empty field behind.
  if (!IsValidName(name))
    return B_BAD_VALUE;
  status_t status = CheckNewItem(type, value);
  if (status != B_OK)
    return status;
  Field* field = FindField(name);
  if (field == nullptr) {
    // isFixedSize is taken from the add that creates the field; on later adds under the same name
    // it has no effect.
    field = &m_Fields.emplace_back(name, type, isFixedSize);
  } else if (field->type != type) {
    return B_BAD_TYPE;
  } else if (field->fixedSize && value.size() != field->Item(0).size()) {
    // The first item sets the size for a fixed-size field: after a 4-byte item, an 8-byte one is
    // refused. Item(0) can be read because RemoveData drops a field along with its last item.
    return B_BAD_VALUE;
  }
  field->Append(value);
  return B_OK;
}

// B_ANY_TYPE is refused because lookups use it to mean "whatever the type", so it cannot also be
// the type of a stored field.
status_t CheckNewItem(type_code type, std::string_view item) {
  if (item.empty())
    return B_BAD_VALUE;
  if (type == B_ANY_TYPE)
    return B_BAD_TYPE;
  // Every reader takes a string item to end with its NUL.
  if (type == B_STRING_TYPE && item.back() != '\0')
    return B_BAD_VALUE;
  return B_OK;
}

// Reads the bytes as a message and flattens that again, so what gets stored is the form Flatten
// writes, and bytes that don't read as a message are refused. numBytes must be positive, since a
// negative count would turn into a huge size_t; both callers check this.
status_t CanonicalMessageItem(const void* data, ssize_t numBytes, std::string* item) {
  BMessage inner;
  status_t status = inner.Unflatten(static_cast<const char*>(data), size_t(numBytes));
  if (status != B_OK)
    return status;
  return inner.Flatten(item);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data,
                           ssize_t numBytes, bool isFixedSize, int32 /*count*/) {
  if (data == nullptr || numBytes <= 0)
    return B_BAD_VALUE;
  std::string_view value(static_cast<const char*>(data), size_t(numBytes));
  // Declared outside the block because value may point into it, and it has to live until AddValue
  // has taken the bytes.
  std::string messageItem;
  if (type == B_MESSAGE_TYPE) {
    status_t status = CanonicalMessageItem(data, numBytes, &messageItem);
    if (status != B_OK)
      return status;
    value = messageItem;
  }
  return AddValue(name, type, value, isFixedSize);
}

// The view covers the by-value parameter, which lives until AddValue returns. Passing true makes
// each later item under this name match sizeof(T).
template <typename T>
status_t BMessage::AddFixed(const char* name, type_code type, T value) {
  return AddValue(name, type, BytesOf(value), true);
}

status_t BMessage::AddString(const char* name, const char* value) {
  if (value == nullptr)
    return B_BAD_VALUE;
  return AddValue(name, B_STRING_TYPE, StringItem(value), false);
}

status_t BMessage::AddString(const char* name, const std::string& value) {
  // Going through c_str() cuts the text at its first NUL: a string holding "ab", a NUL and "cd" is
  // stored as "ab".
  return AddString(name, value.c_str());
}

status_t BMessage::AddBool(const char* name, bool value) {
  // Stored as one byte, 0 or 1, whatever size the compiler gives bool; FindBool reads it back as a
  // uint8.
  return AddFixed<uint8>(name, B_BOOL_TYPE, value ? 1 : 0);
}
status_t BMessage::AddInt8(const char* name, int8 value) {
  return AddFixed(name, B_INT8_TYPE, value);
}
status_t BMessage::AddUInt8(const char* name, uint8 value) {
  return AddFixed(name, B_UINT8_TYPE, value);
}
status_t BMessage::AddInt16(const char* name, int16 value) {
  return AddFixed(name, B_INT16_TYPE, value);
}
status_t BMessage::AddUInt16(const char* name, uint16 value) {
  return AddFixed(name, B_UINT16_TYPE, value);
}
status_t BMessage::AddInt32(const char* name, int32 value) {
  return AddFixed(name, B_INT32_TYPE, value);
}
status_t BMessage::AddUInt32(const char* name, uint32 value) {
  return AddFixed(name, B_UINT32_TYPE, value);
}
status_t BMessage::AddInt64(const char* name, int64 value) {
  return AddFixed(name, B_INT64_TYPE, value);
}
status_t BMessage::AddUInt64(const char* name, uint64 value) {
  return AddFixed(name, B_UINT64_TYPE, value);
}
status_t BMessage::AddFloat(const char* name, float value) {
  return AddFixed(name, B_FLOAT_TYPE, value);
}
status_t BMessage::AddDouble(const char* name, double value) {
  return AddFixed(name, B_DOUBLE_TYPE, value);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
  if (message == nullptr)
    return B_BAD_VALUE;
  std::string item;
  // The item is a flattened snapshot, so later changes to the message don't reach it. As this is
  // done before any field is touched, a message can be added to itself.
  status_t status = message->Flatten(&item);
  if (status != B_OK)
    return status;
  return AddValue(name, B_MESSAGE_TYPE, item, false);
}

// Stores the caller's bytes as they are once IsFlattenedMessage accepts them, where AddData would
// read and flatten them anew.
status_t BMessage::AddFlattenedMessage(const char* name, const std::string& flattened) {
  if (!IsFlattenedMessage(flattened))
    return B_BAD_DATA;
  return AddValue(name, B_MESSAGE_TYPE, flattened, false);
}

status_t BMessage::AddSharedMessages(const char* name, const BSharedMessages& messages) {
  if (!IsValidName(name))
    return B_BAD_VALUE;
  Field* field = FindField(name);
  if (field == nullptr) {
    // A new field takes the whole list at once. For an empty list no field is made, yet the result
    // is B_OK, so a name that is present has an item.
    if (messages.Count() > 0)
      m_Fields.emplace_back(name, B_MESSAGE_TYPE, messages.m_Items);
    return B_OK;
  }
  if (field->type != B_MESSAGE_TYPE)
    return B_BAD_TYPE;
  for (size_t i = 0; i < messages.Count(); i++)
    field->Append(messages.At(i));
  return B_OK;
}

// --- removing --------------------------------------------------------------

status_t BMessage::RemoveData(const char* name, int32 index) {
  if (name == nullptr)
    return B_BAD_VALUE;
  Field* field = FindField(name);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  if (index < 0 || size_t(index) >= field->Count())
    return B_BAD_INDEX;
  field->Remove(size_t(index));
  // The field goes with its last item, which keeps the rule that a field has an Item(0). The name
  // can then be added again under another type.
  if (field->Count() == 0)
    return RemoveName(name);
  return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
  if (name == nullptr)
    return B_BAD_VALUE;
  for (auto it = m_Fields.begin(); it != m_Fields.end(); ++it) {
    if (it->name == name) {
      // Erasing invalidates the iterator, so the loop must end here. The remaining fields keep
      // their order.
      m_Fields.erase(it);
      return B_OK;
    }
  }
  return B_NAME_NOT_FOUND;
}

// --- finding ---------------------------------------------------------------

status_t BMessage::FindValue(const char* name, type_code type, int32 index,
                             std::string_view* value) const {
  // The finders all come through here, and the order of the checks decides the status: a wrong
  // type is reported before a bad index. The view points into the message's own storage and is
  // good only until the field changes.
  if (name == nullptr)
    return B_BAD_VALUE;
  const Field* field = FindField(name);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  if (type != B_ANY_TYPE && field->type != type)
    return B_BAD_TYPE;
  if (index < 0 || size_t(index) >= field->Count())
    return B_BAD_INDEX;
  *value = field->Item(size_t(index));
  return B_OK;
}

template <typename T>
status_t BMessage::FindFixed(const char* name, type_code type, int32 index, T* value) const {
  // Past this check the result is set to zero first, so a caller who ignores the status reads 0
  // and not an old value.
  if (value == nullptr)
    return B_BAD_VALUE;
  *value = T();
  std::string_view item;
  status_t status = FindValue(name, type, index, &item);
  if (status != B_OK)
    return status;
  // A file may hold an item of another size under this type.
  if (item.size() != sizeof(T))
    return B_BAD_DATA;
  // Copied rather than read through a cast pointer, because the item's bytes need not be aligned
  // for T.
  memcpy(value, item.data(), sizeof(T));
  return B_OK;
}

// The data stays the message's: the caller must not free it, nor use it after the field changes.
// For a string the size includes the NUL, so "abc" gives 4. On failure data is null, but numBytes
// keeps its old value.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
  if (data == nullptr)
    return B_BAD_VALUE;
  *data = nullptr;
  std::string_view item;
  status_t status = FindValue(name, type, index, &item);
  if (status != B_OK)
    return status;
  *data = item.data();
  if (numBytes != nullptr)
    *numBytes = ssize_t(item.size());
  return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
  return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const {
  if (value == nullptr)
    return B_BAD_VALUE;
  *value = nullptr;
  std::string_view item;
  status_t status = FindValue(name, B_STRING_TYPE, index, &item);
  if (status == B_OK)
    *value = item.data();  // the item ends with its NUL
  return status;
}

status_t BMessage::FindString(const char* name, const char** value) const {
  return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* value) const {
  if (value == nullptr)
    return B_BAD_VALUE;
  // The text stays null when the lookup fails, so the caller's string is then emptied rather than
  // left with its former content.
  const char* text = nullptr;
  status_t status = FindString(name, index, &text);
  *value = text != nullptr ? text : "";
  return status;
}

status_t BMessage::FindString(const char* name, std::string* value) const {
  return FindString(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
  if (value == nullptr)
    return B_BAD_VALUE;
  // Any non-zero byte reads as true, such as a 2 put in through AddData. A failed lookup leaves
  // the byte at 0 and so gives false.
  uint8 byte = 0;
  status_t status = FindFixed(name, B_BOOL_TYPE, index, &byte);
  *value = byte != 0;
  return status;
}

status_t BMessage::FindBool(const char* name, bool* value) const {
  return FindBool(name, 0, value);
}

// Makes a pair of finders for each type, one with an index and one for item 0. FindFixed deduces
// its T from the Type pointer, so Type must have the size that the matching Add method stores;
// otherwise each lookup would end in B_BAD_DATA.
#define KALVANE_FIND_FIXED(Name, Type, TypeCode)                                     \
  status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const { \
    return FindFixed(name, TypeCode, index, value);                                  \
  }                                                                                  \
  status_t BMessage::Find##Name(const char* name, Type* value) const {              \
    return FindFixed(name, TypeCode, 0, value);                                      \
  }

KALVANE_FIND_FIXED(Int8, int8, B_INT8_TYPE)
KALVANE_FIND_FIXED(UInt8, uint8, B_UINT8_TYPE)
KALVANE_FIND_FIXED(Int16, int16, B_INT16_TYPE)
KALVANE_FIND_FIXED(UInt16, uint16, B_UINT16_TYPE)
KALVANE_FIND_FIXED(Int32, int32, B_INT32_TYPE)
KALVANE_FIND_FIXED(UInt32, uint32, B_UINT32_TYPE)
KALVANE_FIND_FIXED(Int64, int64, B_INT64_TYPE)
KALVANE_FIND_FIXED(UInt64, uint64, B_UINT64_TYPE)
KALVANE_FIND_FIXED(Float, float, B_FLOAT_TYPE)
KALVANE_FIND_FIXED(Double, double, B_DOUBLE_TYPE)

#undef KALVANE_FIND_FIXED

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
  if (message == nullptr)
    return B_BAD_VALUE;
  std::string_view item;
  status_t status = FindValue(name, B_MESSAGE_TYPE, index, &item);
  // Returning here leaves the caller's message as it was, unlike the fixed-size finders, which
  // clear their result first.
  if (status != B_OK)
    return status;
  // The item was read through when it was stored.
  return BMessageReader::ReadInto(message, item.data(), item.size(),
                                  BMessageReader::kNestedAlreadyRead);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
  return FindMessage(name, 0, message);
}

// With B_ANY_TYPE this asks only whether the name has an item at that index.
bool BMessage::HasData(const char* name, type_code type, int32 index) const {
  std::string_view item;
  return FindValue(name, type, index, &item) == B_OK;
}

bool BMessage::HasString(const char* name, int32 index) const {
  return HasData(name, B_STRING_TYPE, index);
}

// The result is either a pointer into the message or the caller's own default, so it must be used
// before the field changes. The default also comes back when the field exists under another type.
const char* BMessage::GetString(const char* name, const char* defaultValue) const {
  const char* value = nullptr;
  return FindString(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const {
  bool value = false;
  return FindBool(name, &value) == B_OK ? value : defaultValue;
}

// Nothing is converted: after AddInt64("n", 5), GetInt32("n", -1) returns -1, because the type
// code differs.
int32 BMessage::GetInt32(const char* name, int32 defaultValue) const {
  int32 value = 0;
  return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

// --- replacing -------------------------------------------------------------

status_t BMessage::ReplaceValue(const char* name, type_code type, int32 index,
                                std::string_view value) {
  // Replacing never creates a field or an item, so a missing name or an index past the end is an
  // error. The name's length needs no check, as no name is stored.
  if (name == nullptr || value.empty())
    return B_BAD_VALUE;
  Field* field = FindField(name);
  if (field == nullptr)
    return B_NAME_NOT_FOUND;
  if (field->type != type)
    return B_BAD_TYPE;
  if (index < 0 || size_t(index) >= field->Count())
    return B_BAD_INDEX;
  // Holds even for a field with a single item: an int32 field refuses 8 bytes from ReplaceData,
  // since 8 is not 4. Fields of variable size accept a new length.
  if (field->fixedSize && value.size() != field->Item(0).size())
    return B_BAD_VALUE;
  // The same rule as in CheckNewItem, which is not called on this path, so a change to one must be
  // made in the other.
  if (type == B_STRING_TYPE && value.back() != '\0')
    return B_BAD_VALUE;
  field->Replace(size_t(index), value);
  return B_OK;
}

template <typename T>
status_t BMessage::ReplaceFixed(const char* name, type_code type, int32 index, T value) {
  return ReplaceValue(name, type, index, BytesOf(value));
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
  if (data == nullptr || numBytes <= 0)
    return B_BAD_VALUE;
  std::string_view value(static_cast<const char*>(data), size_t(numBytes));
  std::string messageItem;
  // A replaced message item must be put in the same form as an added one, because FindMessage
  // counts on items having been read through when they were stored.
  if (type == B_MESSAGE_TYPE) {
    status_t status = CanonicalMessageItem(data, numBytes, &messageItem);
    if (status != B_OK)
      return status;
    value = messageItem;
  }
  return ReplaceValue(name, type, index, value);
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
                               ssize_t numBytes) {
  return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* value) {
  if (value == nullptr)
    return B_BAD_VALUE;
  return ReplaceValue(name, B_STRING_TYPE, index, StringItem(value));
}

status_t BMessage::ReplaceString(const char* name, const char* value) {
  return ReplaceString(name, 0, value);
}

// Like the other replacers without an index, this changes item 0 and leaves any further items
// alone.
status_t BMessage::ReplaceBool(const char* name, bool value) {
  return ReplaceFixed<uint8>(name, B_BOOL_TYPE, 0, value ? 1 : 0);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value) {
  return ReplaceFixed(name, B_INT32_TYPE, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value) {
  return ReplaceFixed(name, B_INT64_TYPE, 0, value);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
  if (message == nullptr)
    return B_BAD_VALUE;
  std::string item;
  // Flattened before the field is looked up, so a failure here leaves the old item in place.
  status_t status = message->Flatten(&item);
  if (status != B_OK)
    return status;
  return ReplaceValue(name, B_MESSAGE_TYPE, index, item);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) {
  return ReplaceMessage(name, 0, message);
}
