// Scripting of the UserData property of a Command or Field: set, get,
// count and delete entries by key or by position.

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>

#include "model/BaseChangeScriptable.h"
#include "model/CopyBMessageField.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingSkeleton.h"

namespace {

struct UserDataRequest {
  UserDataRequest(BaseChangeScriptable* ObjectPntr, BMessage* MessagePntr, BMessage* ReplyPntr,
                  int32 SpecificationKind, const char* PropertyNamePntr)
      : m_ObjectPntr(ObjectPntr),
        m_MessagePntr(MessagePntr),
        m_ReplyPntr(ReplyPntr),
        m_What(MessagePntr->what),
        m_SpecificationKind(SpecificationKind),
        m_PropertyNamePntr(PropertyNamePntr) {}

  BaseChangeScriptable* m_ObjectPntr;
  BMessage* m_MessagePntr;
  BMessage* m_ReplyPntr;
  uint32 m_What;
  int32 m_SpecificationKind;
  const char* m_PropertyNamePntr;
  bool m_HasKey = false;
  std::string m_Key;  // as the client gave it, or the stored key for an index
  status_t m_ErrorCode = B_BAD_SCRIPT_SYNTAX;
  char m_ErrorText[2048] = "";

  void Fail(status_t Code, const char* Format, ...) __attribute__((format(printf, 3, 4)));
  void Succeed() { m_ErrorCode = B_OK; }
};

void UserDataRequest::Fail(status_t Code, const char* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  vsnprintf(m_ErrorText, sizeof(m_ErrorText), Format, Arguments);
  va_end(Arguments);
  m_ErrorCode = Code;
}

// Works out the key that a name or index specifier gives; the direct
// specifier gives none. False after failing the request.
bool ReadKey(UserDataRequest& Request, const BMessage& SpecifierMessage) {
  const char* ObjectName = Request.m_ObjectPntr->Name();
  if (Request.m_SpecificationKind == B_NAME_SPECIFIER) {
    const char* KeyPntr = nullptr;
    if (SpecifierMessage.FindString("name", &KeyPntr) != B_OK || KeyPntr[0] == 0) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" string field is missing or empty in the scripting specifier for the "
                   "\"%s\" property of object \"%s\"",
                   "name", Request.m_PropertyNamePntr, ObjectName);
      return false;
    }
    Request.m_Key = KeyPntr;
    Request.m_HasKey = true;
  } else if (Request.m_SpecificationKind == B_INDEX_SPECIFIER) {
    int32 Index = 0;
    if (SpecifierMessage.FindInt32("index", &Index) != B_OK) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" field is missing in the scripting specifier for the \"%s\" property "
                   "of object \"%s\"",
                   "index", Request.m_PropertyNamePntr, ObjectName);
      return false;
    }
    const UserDataMap& Store = Request.m_ObjectPntr->m_UserData;
    if (Index < 0 || Index >= static_cast<int32>(Store.size())) {
      Request.Fail(B_BAD_INDEX,
                   "\"%s\" field for property \"%s\" is %d, which is not between 0 and %d, for "
                   "object \"%s\"",
                   "index", Request.m_PropertyNamePntr, int(Index), int(Store.size()) - 1,
                   ObjectName);
      return false;
    }
    Request.m_Key = std::next(Store.begin(), Index)->first;
    Request.m_HasKey = true;
  }
  return true;
}

void GetEntry(UserDataRequest& Request) {
  const char* ObjectName = Request.m_ObjectPntr->Name();
  const UserDataMap& Store = Request.m_ObjectPntr->m_UserData;
  auto Entry = Store.find(Request.m_Key);
  if (Entry == Store.end()) {
    Request.Fail(B_NAME_NOT_FOUND, "\"%s\" key does not exist for UserData of object \"%s\"",
                 Request.m_Key.c_str(), ObjectName);
    return;
  }
  Request.m_ReplyPntr->AddString("key", Request.m_Key);
  type_code Type = 0;
  int32 Count = 0;
  if (Entry->second.GetInfo("result", &Type, &Count) != B_OK) {
    Request.Succeed();  // the NULL value: a reply without "result"
    return;
  }
  status_t Status = CopyBMessageField(&Entry->second, Request.m_ReplyPntr, "result", nullptr);
  if (Status != B_OK) {
    Request.Fail(Status, "\"%s\" key copying data to output BMessage failed for object \"%s\"",
                 Request.m_Key.c_str(), ObjectName);
    return;
  }
  Request.Succeed();
}

void SetEntry(UserDataRequest& Request) {
  // Its status is not looked at: a set without "data" stores the NULL value.
  Request.m_ObjectPntr->UserDataSet(Request.m_Key.c_str(), Request.m_MessagePntr);
  Request.m_ObjectPntr->ChangeHappened(true);
  Request.Succeed();
}

void DeleteEntry(UserDataRequest& Request) {
  if (!Request.m_HasKey || !Request.m_ObjectPntr->UserDataDelete(Request.m_Key.c_str())) {
    Request.Fail(B_NAME_NOT_FOUND, "\"%s\" key does not exist for UserData of object \"%s\"",
                 Request.m_Key.c_str(), Request.m_ObjectPntr->Name());
    return;
  }
  Request.m_ObjectPntr->ChangeHappened(true);
  Request.Succeed();
}

// The operation by what code. Get and set need a key; without one they
// keep the unsupported-operation failure (a set that can store nothing is
// refused rather than reported as done).
void DispatchUserData(UserDataRequest& Request) {
  switch (Request.m_What) {
    case B_GET_PROPERTY:
      if (Request.m_HasKey) GetEntry(Request);
      break;
    case B_SET_PROPERTY:
      if (Request.m_HasKey) SetEntry(Request);
      break;
    case B_COUNT_PROPERTIES:
      if (Request.m_SpecificationKind == B_DIRECT_SPECIFIER) {
        Request.m_ReplyPntr->AddInt32("result",
                                      static_cast<int32>(Request.m_ObjectPntr->m_UserData.size()));
        Request.Succeed();
      }
      break;
    case B_DELETE_PROPERTY: DeleteEntry(Request); break;
    default: break;  // create and execute: unsupported
  }
}

}  // namespace

void BaseChangeScriptable::MessageReceived(BMessage* MessagePntr) {
  InnermostSpecifier Specifier;
  if (!ReadOwnScriptingRequest(MessagePntr, g_UserDataScriptingPropertyList, nullptr,
                               &Specifier)) {
    BHandler::MessageReceived(MessagePntr);
    return;
  }
  BMessage ReplyMessage(B_REPLY);
  UserDataRequest Request(this, MessagePntr, &ReplyMessage, Specifier.SpecificationKind,
                          Specifier.PropertyNamePntr);
  FormatUnsupportedOperation(Request.m_ErrorText, sizeof(Request.m_ErrorText), MessagePntr->what,
                             Specifier, "of object \"%s\"", Name());
  if (ReadKey(Request, Specifier.SpecifierMessage)) DispatchUserData(Request);
  SendScriptingReply(MessagePntr, &ReplyMessage, Request.m_ErrorCode, Request.m_ErrorText);
}
