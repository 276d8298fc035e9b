// Scripting specifiers: a stack of specifier messages in the field
// "specifiers", innermost first, with the index of the one to resolve next.
#include <cstring>

#include "app/Message.h"
#include "app/MessageFormat.h"
#include "app/MessageReader.h"

namespace {

// Builds, walks and matches the chain of scripting specifiers that a message carries. The forms of
// AddSpecifier that take a property each build a small message and hand it to the form that stores
// it, which also raises m_CurrentSpecifier by one. A delivered message is then resolved from that
// index: GetCurrentSpecifier reads the item there and PopSpecifier steps down. FindDirectSpecifier
// instead matches the stored bytes through IsPlainDirectSpecifier, so no message is unflattened.
constexpr const char* kSpecifiersField = "specifiers";

// Copied rather than cast, since a word can lie unaligned: the item's size word follows a
// nine-byte name. The caller checks the bounds.
uint32 WordAt(std::string_view bytes, size_t offset) {
  uint32 word;
  memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

}  // namespace

bool IsPlainDirectSpecifier(std::string_view bytes, const char** property) {
  constexpr std::string_view kName("property", sizeof "property");  // with its NUL
  constexpr size_t kNameAt = kHeaderSize + kFieldHeaderSize;
  constexpr size_t kItemAt = kNameAt + kName.size() + 4;  // after the item's size word
  // The size test comes first, so that every word read below is in bounds and the item has at
  // least one byte. The flags are compared whole, so any further flag fails the match.
  if (bytes.size() <= kItemAt || WordAt(bytes, 0) != kFormatHaiku ||
      WordAt(bytes, 4) != B_DIRECT_SPECIFIER || WordAt(bytes, 8) != kMessageFlagValid ||
      int32(WordAt(bytes, 16)) >= 0 || WordAt(bytes, 36) != bytes.size() - kNameAt ||
      WordAt(bytes, 40) != 1 || WordAt(bytes, 44) != kHashTableSize)
    return false;
  const size_t field = kHeaderSize;
  const uint32 itemSize = WordAt(bytes, kItemAt - 4);
  // The two 16-bit halves of the field header's first word, the flags low and the name length (9
  // with its NUL) high, compared in one go.
  const uint32 flagsAndNameLength = kFieldFlagValid | uint32(kName.size()) << 16;
  // For the property "Frame" the item is 6 bytes and the field's data size 10, with its size word.
  // The first NUL must be the last byte, so an empty property still matches.
  if (WordAt(bytes, field) != flagsAndNameLength || WordAt(bytes, field + 4) != B_STRING_TYPE ||
      WordAt(bytes, field + 8) != 1 || WordAt(bytes, field + 12) != itemSize + 4 ||
      WordAt(bytes, field + 16) != 0 || int32(WordAt(bytes, field + 20)) != -1 ||
      bytes.substr(kNameAt, kName.size()) != kName ||
      itemSize != bytes.size() - kItemAt || bytes.find('\0', kItemAt) != bytes.size() - 1)
    return false;
  *property = bytes.data() + kItemAt;
  return true;
}

status_t BMessage::AddSpecifier(const BMessage* specifier) {
  if (specifier == nullptr)
    return B_BAD_VALUE;
  // Stored before the index and the flag change, so a failure leaves both as they were.
  status_t status = AddMessage(kSpecifiersField, specifier);
  if (status != B_OK)
    return status;
  m_CurrentSpecifier++;
  m_HasSpecifiers = true;
  return B_OK;
}

status_t BMessage::AddSpecifier(const char* property) {
  if (property == nullptr)
    return B_BAD_VALUE;
  BMessage specifier(B_DIRECT_SPECIFIER);
  specifier.AddString("property", property);
  return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, int32 index) {
  if (property == nullptr)
    return B_BAD_VALUE;
  BMessage specifier(B_INDEX_SPECIFIER);
  specifier.AddString("property", property);
  specifier.AddInt32("index", index);
  return AddSpecifier(&specifier);
}

// A range of zero is accepted, a negative one refused.
status_t BMessage::AddSpecifier(const char* property, int32 index, int32 range) {
  if (property == nullptr || range < 0)
    return B_BAD_VALUE;
  BMessage specifier(B_RANGE_SPECIFIER);
  specifier.AddString("property", property);
  specifier.AddInt32("index", index);
  specifier.AddInt32("range", range);
  return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, const char* name) {
  if (property == nullptr || name == nullptr)
    return B_BAD_VALUE;
  BMessage specifier(B_NAME_SPECIFIER);
  specifier.AddString("property", property);
  specifier.AddString("name", name);
  return AddSpecifier(&specifier);
}

status_t BMessage::SetCurrentSpecifier(int32 index) {
  type_code type = 0;
  int32 count = 0;
  if (GetInfo(kSpecifiersField, &type, &count) != B_OK || type != B_MESSAGE_TYPE)
    return B_BAD_INDEX;
  // With two specifiers only 0 and 1 are accepted, so -1 can't be set here.
  if (index < 0 || index >= count)
    return B_BAD_INDEX;
  m_CurrentSpecifier = index;
  return B_OK;
}

// Only a delivered message is being resolved; the specifier itself, its
// kind and its property are read only when the caller passes a message to
// hold them (the property text lives in that message).
status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* kind,
                                       const char** property) const {
  // Written before any check, so the caller gets the index even when the call fails.
  if (index != nullptr)
    *index = m_CurrentSpecifier;
  if (m_CurrentSpecifier < 0 || !m_WasDelivered)
    return B_BAD_SCRIPT_SYNTAX;
  if (specifier == nullptr)
    return B_OK;
  // The index can come from flattened bytes and lie past the last item; the lookup then fails.
  if (FindMessage(kSpecifiersField, m_CurrentSpecifier, specifier) != B_OK)
    return B_BAD_SCRIPT_SYNTAX;
  if (kind != nullptr)
    *kind = int32(specifier->what);
  if (property != nullptr && specifier->FindString("property", property) != B_OK)
    return B_BAD_SCRIPT_SYNTAX;
  return B_OK;
}

// False also covers a valid specifier of another kind or layout. The property points into this
// message's field and lasts only while that is unchanged.
bool BMessage::FindDirectSpecifier(int32 index, const char** property) const {
  const Field* field = FindField(kSpecifiersField);
  if (field == nullptr || field->type != B_MESSAGE_TYPE || index < 0 ||
      size_t(index) >= field->Count())
    return false;
  return IsPlainDirectSpecifier(field->Item(size_t(index)), property);
}

// Kept as it is when it is already a plain direct specifier, as the
// resolvers mostly leave it; the property mostly stays the same too.
const char* BMessage::MakeDirectSpecifier(const char* property) {
  // Includes the NUL, as the stored item does, so the two compare directly.
  const std::string_view item(property, strlen(property) + 1);
  const Field* field = m_Fields.empty() ? nullptr : &m_Fields[0];
  const bool plain = what == B_DIRECT_SPECIFIER && m_Fields.size() == 1 && !m_HasSpecifiers &&
                     m_CurrentSpecifier == -1 && !m_WasDelivered && !m_IsReply &&
                     field->name == "property" && field->type == B_STRING_TYPE &&
                     !field->fixedSize && field->Count() == 1;
  if (!plain) {
    *this = BMessage(B_DIRECT_SPECIFIER);
    AddString("property", property);
  } else if (field->Item(0) != item) {
    m_Fields[0].Replace(0, item);
  }
  return m_Fields[0].Item(0).data();
}

status_t BMessage::PopSpecifier() {
  if (m_CurrentSpecifier < 0 || !m_WasDelivered)
    return B_BAD_VALUE;
  // The item stays in the field. From index 1, two pops give -1, and a third is refused.
  m_CurrentSpecifier--;
  return B_OK;
}

// Still true after the last pop, which changes only the index.
IDLE_PATH bool BMessage::HasSpecifiers() const {
  return m_HasSpecifiers;
}
