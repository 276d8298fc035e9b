// Scripting of the UserData property of a Command or Field: set, get,
// count and delete entries by key or by position.

#include <iterator>
#include <string>

#include "model/BaseChangeScriptable.h"
#include "model/CopyBMessageField.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingRequest.h"

namespace {

// The key that a request's specifier gives.
struct UserDataKey {
  bool m_HasKey = false;
  std::string m_Key;  // as the client gave it, or the stored key for an index
};

// Works out the key that a name or index specifier gives; the direct
// specifier gives none. False after failing the request.
bool ReadKey(const BaseChangeScriptable* ObjectPntr, ScriptingRequest& Request,
             UserDataKey* KeyPntr) {
  const char* ObjectName = ObjectPntr->Name();
  const BMessage& SpecifierMessage = *Request.SpecifierMsgPntr;
  if (Request.SpecificationKind == B_NAME_SPECIFIER) {
    const char* NamePntr = nullptr;
    if (SpecifierMessage.FindString("name", &NamePntr) != B_OK || NamePntr[0] == 0) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" string field is missing or empty in the scripting specifier for the "
                   "\"%s\" property of object \"%s\"",
                   "name", Request.PropertyNamePntr, ObjectName);
      return false;
    }
    KeyPntr->m_Key = NamePntr;
    KeyPntr->m_HasKey = true;
  } else if (Request.SpecificationKind == B_INDEX_SPECIFIER) {
    int32 Index = 0;
    if (SpecifierMessage.FindInt32("index", &Index) != B_OK) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" field is missing in the scripting specifier for the \"%s\" property "
                   "of object \"%s\"",
                   "index", Request.PropertyNamePntr, ObjectName);
      return false;
    }
    const UserDataStore& Store = ObjectPntr->m_UserData;
    if (Index < 0 || Index >= static_cast<int32>(Store.size())) {
      Request.Fail(B_BAD_INDEX,
                   "\"%s\" field for property \"%s\" is %d, which is not between 0 and %d, for "
                   "object \"%s\"",
                   "index", Request.PropertyNamePntr, int(Index), int(Store.size()) - 1,
                   ObjectName);
      return false;
    }
    KeyPntr->m_Key = std::next(Store.begin(), Index)->first;
    KeyPntr->m_HasKey = true;
  }
  return true;
}

void GetEntry(const BaseChangeScriptable* ObjectPntr, ScriptingRequest& Request,
              const std::string& Key) {
  const char* ObjectName = ObjectPntr->Name();
  const UserDataStore& Store = ObjectPntr->m_UserData;
  auto Entry = Store.find(Key);
  if (Entry == Store.end()) {
    Request.Fail(B_NAME_NOT_FOUND, "\"%s\" key does not exist for UserData of object \"%s\"",
                 Key.c_str(), ObjectName);
    return;
  }
  Request.ReplyPntr->AddString("key", Key);
  type_code Type = 0;
  int32 Count = 0;
  if (Entry->second.GetInfo("result", &Type, &Count) != B_OK) {
    Request.Succeed();  // the NULL value: a reply without "result"
    return;
  }
  status_t Status = CopyBMessageField(&Entry->second, Request.ReplyPntr, "result", nullptr);
  if (Status != B_OK) {
    Request.Fail(Status, "\"%s\" key copying data to output BMessage failed for object \"%s\"",
                 Key.c_str(), ObjectName);
    return;
  }
  Request.Succeed();
}

void SetEntry(BaseChangeScriptable* ObjectPntr, ScriptingRequest& Request, const std::string& Key) {
  // Its status is not looked at: a set without "data" stores the NULL value.
  ObjectPntr->UserDataSet(Key.c_str(), Request.MessagePntr);
  ObjectPntr->ChangeHappened(true);
  Request.Succeed();
}

void DeleteEntry(BaseChangeScriptable* ObjectPntr, ScriptingRequest& Request,
                 const UserDataKey& Key) {
  if (!Key.m_HasKey || !ObjectPntr->UserDataDelete(Key.m_Key.c_str())) {
    Request.Fail(B_NAME_NOT_FOUND, "\"%s\" key does not exist for UserData of object \"%s\"",
                 Key.m_Key.c_str(), ObjectPntr->Name());
    return;
  }
  ObjectPntr->ChangeHappened(true);
  Request.Succeed();
}

// The operation by what code. Get and set need a key; without one they
// keep the unsupported-operation failure (a set that can store nothing is
// refused rather than reported as done).
void DispatchUserData(BaseChangeScriptable* ObjectPntr, ScriptingRequest& Request) {
  UserDataKey Key;
  if (!ReadKey(ObjectPntr, Request, &Key)) return;
  switch (Request.What) {
    case B_GET_PROPERTY:
      if (Key.m_HasKey) GetEntry(ObjectPntr, Request, Key.m_Key);
      break;
    case B_SET_PROPERTY:
      if (Key.m_HasKey) SetEntry(ObjectPntr, Request, Key.m_Key);
      break;
    case B_COUNT_PROPERTIES:
      if (Request.SpecificationKind == B_DIRECT_SPECIFIER) {
        Request.ReplyPntr->AddInt32("result", static_cast<int32>(ObjectPntr->m_UserData.size()));
        Request.Succeed();
      }
      break;
    case B_DELETE_PROPERTY: DeleteEntry(ObjectPntr, Request, Key); break;
    default: break;  // create and execute: unsupported
  }
}

}  // namespace

void BaseChangeScriptable::MessageReceived(BMessage* MessagePntr) {
  std::string Description = "of object \"" + std::string(Name()) + "\"";
  if (!AnswerScriptingRequest(
          MessagePntr, g_UserDataScriptingPropertyList, nullptr, Description,
          [this](ScriptingRequest& Request) { DispatchUserData(this, Request); }))
    BHandler::MessageReceived(MessagePntr);
}
