// The UserData store of a Command or Field: key to a 'DATA' message whose
// "result" field holds the value.

#include "model/BaseChangeScriptable.h"
#include "model/CopyBMessageField.h"

BMessage* BaseChangeScriptable::UserDataFindOrCreate(const char* KeyPntr) {
  auto Iter = m_UserData.find(KeyPntr);
  if (Iter == m_UserData.end()) Iter = m_UserData.emplace(KeyPntr, BMessage(B_SIMPLE_DATA)).first;
  return &Iter->second;
}

status_t BaseChangeScriptable::UserDataSet(const char* KeyPntr,
                                           const BMessage* SourceMessagePntr) {
  if (KeyPntr == nullptr || *KeyPntr == 0) return B_BAD_VALUE;
  BMessage* ValuePntr = UserDataFindOrCreate(KeyPntr);
  ValuePntr->MakeEmpty();
  status_t Status = B_BAD_VALUE;
  if (SourceMessagePntr != nullptr) {
    type_code Type = 0;
    int32 Count = 0;
    bool HasData = SourceMessagePntr->GetInfo("data", &Type, &Count) == B_OK && Count > 0;
    Status = CopyBMessageField(SourceMessagePntr, ValuePntr, HasData ? "data" : "result",
                               "result");
  }
  if (Status != B_OK) ValuePntr->MakeEmpty();  // all items or the NULL value
  return Status;
}

const char* BaseChangeScriptable::UserDataGetString(const char* KeyPntr,
                                                    const char* DefaultValue,
                                                    int32 Index) const {
  if (DefaultValue == nullptr) DefaultValue = "";
  if (KeyPntr == nullptr) return DefaultValue;
  auto Iter = m_UserData.find(KeyPntr);
  if (Iter == m_UserData.end()) return DefaultValue;
  const char* StringPntr = nullptr;
  if (Iter->second.FindString("result", Index, &StringPntr) != B_OK || StringPntr == nullptr)
    return DefaultValue;
  return StringPntr;
}

bool BaseChangeScriptable::UserDataAddString(const char* KeyPntr,
                                             const char* ValueStringPntr) {
  if (KeyPntr == nullptr || *KeyPntr == 0 || ValueStringPntr == nullptr) return false;
  return UserDataFindOrCreate(KeyPntr)->AddString("result", ValueStringPntr) == B_OK;
}

bool BaseChangeScriptable::UserDataDelete(const char* KeyPntr) {
  if (KeyPntr == nullptr) return false;
  auto Iter = m_UserData.find(KeyPntr);
  if (Iter == m_UserData.end()) return false;
  m_UserData.erase(Iter);
  return true;
}
