// Scripting of the UserData property of a Command or Field: set, get,
// count and delete entries by key or by position.

#include <iterator>
#include <string>

#include "model/BaseChangeScriptable.h"
#include "model/CopyBMessageField.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingRequest.h"
#include "scripting/ScriptingSkeleton.h"

namespace {

// A request of the UserData property, and the key its specifier gives.
struct UserDataRequest : ScriptingRequest {
  UserDataRequest(BaseChangeScriptable* ObjectPntr, BMessage* Message, BMessage* Reply,
                  const InnermostSpecifier& Specifier, char* Text, size_t TextSize)
      : ScriptingRequest(Message, Reply, Specifier, Text, TextSize), m_ObjectPntr(ObjectPntr) {}

  BaseChangeScriptable* m_ObjectPntr;
  bool m_HasKey = false;
  std::string m_Key;  // as the client gave it, or the stored key for an index
};

// Works out the key that a name or index specifier gives; the direct
// specifier gives none. False after failing the request.
bool ReadKey(UserDataRequest& Request, const BMessage& SpecifierMessage) {
  const char* ObjectName = Request.m_ObjectPntr->Name();
  if (Request.SpecificationKind == B_NAME_SPECIFIER) {
    const char* KeyPntr = nullptr;
    if (SpecifierMessage.FindString("name", &KeyPntr) != B_OK || KeyPntr[0] == 0) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" string field is missing or empty in the scripting specifier for the "
                   "\"%s\" property of object \"%s\"",
                   "name", Request.PropertyNamePntr, ObjectName);
      return false;
    }
    Request.m_Key = KeyPntr;
    Request.m_HasKey = true;
  } else if (Request.SpecificationKind == B_INDEX_SPECIFIER) {
    int32 Index = 0;
    if (SpecifierMessage.FindInt32("index", &Index) != B_OK) {
      Request.Fail(B_BAD_SCRIPT_SYNTAX,
                   "\"%s\" field is missing in the scripting specifier for the \"%s\" property "
                   "of object \"%s\"",
                   "index", Request.PropertyNamePntr, ObjectName);
      return false;
    }
    const UserDataMap& Store = Request.m_ObjectPntr->m_UserData;
    if (Index < 0 || Index >= static_cast<int32>(Store.size())) {
      Request.Fail(B_BAD_INDEX,
                   "\"%s\" field for property \"%s\" is %d, which is not between 0 and %d, for "
                   "object \"%s\"",
                   "index", Request.PropertyNamePntr, int(Index), int(Store.size()) - 1,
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
  Request.ReplyPntr->AddString("key", Request.m_Key);
  type_code Type = 0;
  int32 Count = 0;
  if (Entry->second.GetInfo("result", &Type, &Count) != B_OK) {
    Request.Succeed();  // the NULL value: a reply without "result"
    return;
  }
  status_t Status = CopyBMessageField(&Entry->second, Request.ReplyPntr, "result", nullptr);
  if (Status != B_OK) {
    Request.Fail(Status, "\"%s\" key copying data to output BMessage failed for object \"%s\"",
                 Request.m_Key.c_str(), ObjectName);
    return;
  }
  Request.Succeed();
}

void SetEntry(UserDataRequest& Request) {
  // Its status is not looked at: a set without "data" stores the NULL value.
  Request.m_ObjectPntr->UserDataSet(Request.m_Key.c_str(), Request.MessagePntr);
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
  switch (Request.What) {
    case B_GET_PROPERTY:
      if (Request.m_HasKey) GetEntry(Request);
      break;
    case B_SET_PROPERTY:
      if (Request.m_HasKey) SetEntry(Request);
      break;
    case B_COUNT_PROPERTIES:
      if (Request.SpecificationKind == B_DIRECT_SPECIFIER) {
        Request.ReplyPntr->AddInt32("result",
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
  char ErrorText[2048];
  FormatUnsupportedOperation(ErrorText, sizeof(ErrorText), MessagePntr->what, Specifier,
                             "of object \"%s\"", Name());
  UserDataRequest Request(this, MessagePntr, &ReplyMessage, Specifier, ErrorText,
                          sizeof(ErrorText));
  if (ReadKey(Request, Specifier.SpecifierMessage)) DispatchUserData(Request);
  SendScriptingReply(MessagePntr, &ReplyMessage, Request.ErrorCode, ErrorText);
}
