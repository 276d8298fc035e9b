// The UserData operations of a Command or Field, over its store.

#include "model/BaseChangeScriptable.h"
#include "model/CopyBMessageField.h"

// Sets, reads, extends and deletes values in m_UserData, whose items sit under "result" in each
// value message. UserDataSet prefers a non-empty "data" field and otherwise copies "result". With
// a usable key it stores an entry even when it returns an error, so a null source gives the NULL
// value and B_BAD_VALUE.
status_t BaseChangeScriptable::UserDataSet(const char* KeyPntr,
                                           const BMessage* SourceMessagePntr) {
  if (KeyPntr == nullptr || *KeyPntr == 0) return B_BAD_VALUE;
  BMessage Value(B_SIMPLE_DATA);
  status_t Status = B_BAD_VALUE;
  if (SourceMessagePntr != nullptr) {
    type_code Type = 0;
    int32 Count = 0;
    bool HasData = SourceMessagePntr->GetInfo("data", &Type, &Count) == B_OK && Count > 0;
    Status = CopyBMessageField(SourceMessagePntr, &Value, HasData ? "data" : "result", "result");
  }
  if (Status != B_OK) Value.MakeEmpty();  // all items or the NULL value
  m_UserData.insert_or_assign(KeyPntr, Value);
  return Status;
}

const char* BaseChangeScriptable::UserDataGetString(const char* KeyPntr,
                                                    const char* DefaultValue,
                                                    int32 Index) const {
  if (DefaultValue == nullptr) DefaultValue = "";
  // The string found lies inside the store's own block, so it must not be kept across a change to
  // the UserData.
  const char* StringPntr = m_UserData.FindString(KeyPntr, Index);
  return StringPntr != nullptr ? StringPntr : DefaultValue;
}

bool BaseChangeScriptable::UserDataAddString(const char* KeyPntr,
                                             const char* ValueStringPntr) {
  if (KeyPntr == nullptr || *KeyPntr == 0 || ValueStringPntr == nullptr) return false;
  // The entry is made even when the string cannot join its value.
  BMessage Value = m_UserData.at(KeyPntr);
  // Fails when the value holds items of another type; the old value is then stored back unchanged.
  bool Added = Value.AddString("result", ValueStringPntr) == B_OK;
  m_UserData.insert_or_assign(KeyPntr, Value);
  return Added;
}

bool BaseChangeScriptable::UserDataDelete(const char* KeyPntr) {
  return m_UserData.erase(KeyPntr) == 1;
}
