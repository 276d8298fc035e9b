// Scripting specifiers: a stack of specifier messages in the field
// "specifiers", innermost first, with the index of the one to resolve next.
#include "app/Message.h"

namespace {

constexpr const char* kSpecifiersField = "specifiers";

}  // namespace

status_t BMessage::AddSpecifier(const BMessage* specifier) {
  if (specifier == nullptr)
    return B_BAD_VALUE;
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
  if (index != nullptr)
    *index = m_CurrentSpecifier;
  if (m_CurrentSpecifier < 0 || !m_WasDelivered)
    return B_BAD_SCRIPT_SYNTAX;
  if (specifier == nullptr)
    return B_OK;
  if (FindMessage(kSpecifiersField, m_CurrentSpecifier, specifier) != B_OK)
    return B_BAD_SCRIPT_SYNTAX;
  if (kind != nullptr)
    *kind = int32(specifier->what);
  if (property != nullptr && specifier->FindString("property", property) != B_OK)
    return B_BAD_SCRIPT_SYNTAX;
  return B_OK;
}

status_t BMessage::PopSpecifier() {
  if (m_CurrentSpecifier < 0 || !m_WasDelivered)
    return B_BAD_VALUE;
  m_CurrentSpecifier--;
  return B_OK;
}

IDLE_PATH bool BMessage::HasSpecifiers() const {
  return m_HasSpecifiers;
}
