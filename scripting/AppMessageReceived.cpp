// The application's answer to a scripting request for one of its own
// properties: Serial, Command, Model and UserTempDir.

#include <cstdio>

#include "app/KalvaneApp.h"
#include "scripting/AppScriptingOperations.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"

namespace {

struct AppRequest {
  KalvaneApp* m_AppPntr;
  BMessage* m_MessagePntr;
  BMessage* m_ReplyPntr;
  const BMessage* m_SpecifierMsgPntr;
  uint32 m_What;
  int32 m_SpecificationKind;
  const char* m_PropertyNamePntr;  // as the client spelled it

  bool Is(uint32 What, int32 SpecificationKind) const {
    return m_What == What && m_SpecificationKind == SpecificationKind;
  }
};

// Runs the operation the request names; B_BAD_SCRIPT_SYNTAX (with the
// prepared text left in ErrorText) when there is none.
status_t DispatchAppProperty(const AppRequest& Request, char* ErrorText, size_t ErrorTextSize) {
  KalvaneApp* AppPntr = Request.m_AppPntr;
  BMessage* ReplyPntr = Request.m_ReplyPntr;
  switch (PropertyNumberOf(Request.m_PropertyNamePntr)) {
    case PN_SERIAL:
      if (Request.Is(B_GET_PROPERTY, B_DIRECT_SPECIFIER)) {
        ReplyPntr->AddInt32("result", AppPntr->m_ChangeSerial);
        return B_OK;
      }
      break;
    case PN_COMMAND:
      if (Request.Is(B_COUNT_PROPERTIES, B_DIRECT_SPECIFIER)) {
        ReplyPntr->AddInt32("result", static_cast<int32>(AppPntr->m_CommandMap.size()));
        return B_OK;
      }
      if (Request.Is(B_CREATE_PROPERTY, B_DIRECT_SPECIFIER))
        return CreateCommand(AppPntr, Request.m_MessagePntr, ErrorText, ErrorTextSize);
      break;
    case PN_MODEL:
      if (Request.Is(B_GET_PROPERTY, B_DIRECT_SPECIFIER)) {
        ListModels(AppPntr, ReplyPntr);
        return B_OK;
      }
      if (Request.Is(B_COUNT_PROPERTIES, B_DIRECT_SPECIFIER)) {
        ReplyPntr->AddInt32("result", AppPntr->m_SerialWhenModelsLastChanged);
        return B_OK;
      }
      if (Request.Is(B_CREATE_PROPERTY, B_DIRECT_SPECIFIER))
        return CreateModel(AppPntr, Request.m_MessagePntr, ErrorText, ErrorTextSize);
      if (Request.Is(B_DELETE_PROPERTY, B_NAME_SPECIFIER))
        return DeleteModel(AppPntr, Request.m_SpecifierMsgPntr, ErrorText, ErrorTextSize);
      break;
    case PN_USER_TEMP_DIR:
      if (Request.Is(B_GET_PROPERTY, B_DIRECT_SPECIFIER)) {
        ReplyPntr->AddString("result", AppPntr->m_UserSpecifiedTemporaryDirectory);
        ReplyPntr->AddInt32("serial", AppPntr->m_UserSpecifiedTemporaryDirectorySerial);
        return B_OK;
      }
      if (Request.Is(B_SET_PROPERTY, B_DIRECT_SPECIFIER)) {
        const char* NewValue = nullptr;
        status_t Status = Request.m_MessagePntr->FindString("data", &NewValue);
        if (Status != B_OK) {
          snprintf(ErrorText, ErrorTextSize,
                   "Need to specify a \"%s\" string value to set the \"%s\" property.", "data",
                   Request.m_PropertyNamePntr);
          return Status;
        }
        return ChangeUserTempDir(AppPntr, Request.m_PropertyNamePntr, NewValue, ErrorText,
                                 ErrorTextSize);
      }
      if (Request.Is(B_DELETE_PROPERTY, B_DIRECT_SPECIFIER))
        return ChangeUserTempDir(AppPntr, Request.m_PropertyNamePntr, "", ErrorText, ErrorTextSize);
      break;
    default: break;
  }
  return B_BAD_SCRIPT_SYNTAX;
}

}  // namespace

void KalvaneApp::MessageReceived(BMessage* MessagePntr) {
  if (!IsScriptingCommand(MessagePntr->what)) {
    BApplication::MessageReceived(MessagePntr);
    return;
  }
  // The innermost specifier names the property; a request without
  // specifiers, or for a property of no row, is the platform's.
  int32 SpecifierIndex = 0;
  BMessage SpecifierMessage;
  int32 SpecificationKind = 0;
  const char* PropertyNamePntr = nullptr;
  MessagePntr->SetCurrentSpecifier(0);
  if (MessagePntr->GetCurrentSpecifier(&SpecifierIndex, &SpecifierMessage, &SpecificationKind,
                                       &PropertyNamePntr) != B_OK ||
      !IsItOurScriptingCommand(g_AppScriptingPropertyList, PropertyNamePntr, SpecificationKind)) {
    BApplication::MessageReceived(MessagePntr);
    return;
  }

  BMessage ReplyMessage(B_REPLY);
  char ErrorText[2048];
  uint32 What = MessagePntr->what;
  snprintf(ErrorText, sizeof(ErrorText),
           "Scripting operation code %c%c%c%c (get, set, count, etc) or access type %d "
           "(direct=1, index=2, reverse index=3, range=4, reverse range=5, name=6, ID=7) is "
           "unsupported for property \"%s\" of the QORVKalvane Application level object",
           char(What >> 24), char(What >> 16), char(What >> 8), char(What), int(SpecificationKind),
           PropertyNamePntr);
  AppRequest Request{this, MessagePntr,       &ReplyMessage,   &SpecifierMessage,
                     What, SpecificationKind, PropertyNamePntr};
  status_t Status = DispatchAppProperty(Request, ErrorText, sizeof(ErrorText));
  SendScriptingReply(MessagePntr, &ReplyMessage, Status, ErrorText);
}
