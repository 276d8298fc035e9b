// The application's answer to a scripting request for one of its own
// properties: Serial, Command, Model and UserTempDir.

#include <cstdio>

#include "app/KalvaneApp.h"
#include "scripting/AppScriptingOperations.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingSkeleton.h"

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
  // A request without specifiers, or for a property of no row, is the
  // platform's.
  InnermostSpecifier Specifier;
  if (!ReadOwnScriptingRequest(MessagePntr, g_AppScriptingPropertyList, nullptr, &Specifier)) {
    BApplication::MessageReceived(MessagePntr);
    return;
  }
  BMessage ReplyMessage(B_REPLY);
  char ErrorText[2048];
  FormatUnsupportedOperation(ErrorText, sizeof(ErrorText), MessagePntr->what, Specifier,
                             "of the QORVKalvane Application level object");
  AppRequest Request{this,
                     MessagePntr,
                     &ReplyMessage,
                     &Specifier.SpecifierMessage,
                     MessagePntr->what,
                     Specifier.SpecificationKind,
                     Specifier.PropertyNamePntr};
  status_t Status = DispatchAppProperty(Request, ErrorText, sizeof(ErrorText));
  SendScriptingReply(MessagePntr, &ReplyMessage, Status, ErrorText);
}
