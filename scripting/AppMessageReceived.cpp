// The application's answer to a scripting request for one of its own
// properties: Serial, Command, Model and UserTempDir.

#include <cstdio>

#include "app/KalvaneApp.h"
#include "scripting/StatusSuite.h"
#include "scripting/AppScriptingOperations.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingRequest.h"
#include "scripting/ScriptingSkeleton.h"

namespace {

// Runs the operation the request names; B_BAD_SCRIPT_SYNTAX (with the
// prepared text left in ErrorText) when there is none.
status_t DispatchAppProperty(KalvaneApp* AppPntr, const ScriptingRequest& Request,
                             const BMessage* SpecifierMsgPntr) {
  BMessage* ReplyPntr = Request.ReplyPntr;
  char* ErrorText = Request.ErrorText;
  size_t ErrorTextSize = Request.ErrorTextSize;
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_SERIAL:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        ReplyPntr->AddInt32("result", AppPntr->m_ChangeSerial);
        return B_OK;
      }
      break;
    case PN_COMMAND:
      if (Request.IsDirect(B_COUNT_PROPERTIES)) {
        ReplyPntr->AddInt32("result", static_cast<int32>(AppPntr->m_CommandMap.size()));
        return B_OK;
      }
      if (Request.IsDirect(B_CREATE_PROPERTY))
        return CreateCommand(AppPntr, Request.MessagePntr, ErrorText, ErrorTextSize);
      break;
    case PN_MODEL:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        ListModels(AppPntr, ReplyPntr);
        return B_OK;
      }
      if (Request.IsDirect(B_COUNT_PROPERTIES)) {
        ReplyPntr->AddInt32("result", AppPntr->m_SerialWhenModelsLastChanged);
        return B_OK;
      }
      if (Request.IsDirect(B_CREATE_PROPERTY))
        return CreateModel(AppPntr, Request.MessagePntr, ErrorText, ErrorTextSize);
      if (Request.What == B_DELETE_PROPERTY && Request.SpecificationKind == B_NAME_SPECIFIER)
        return DeleteModel(AppPntr, SpecifierMsgPntr, ErrorText, ErrorTextSize);
      break;
    case PN_USER_TEMP_DIR:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        ReplyPntr->AddString("result", AppPntr->m_UserSpecifiedTemporaryDirectory);
        ReplyPntr->AddInt32("serial", AppPntr->m_UserSpecifiedTemporaryDirectorySerial);
        return B_OK;
      }
      if (Request.IsDirect(B_SET_PROPERTY)) {
        const char* NewValue = nullptr;
        status_t Status = Request.MessagePntr->FindString("data", &NewValue);
        if (Status != B_OK) {
          snprintf(ErrorText, ErrorTextSize,
                   "Need to specify a \"%s\" string value to set the \"%s\" property.", "data",
                   Request.PropertyNamePntr);
          return Status;
        }
        return ChangeUserTempDir(AppPntr, Request.PropertyNamePntr, NewValue, ErrorText,
                                 ErrorTextSize);
      }
      if (Request.IsDirect(B_DELETE_PROPERTY))
        return ChangeUserTempDir(AppPntr, Request.PropertyNamePntr, "", ErrorText, ErrorTextSize);
      break;
    default: break;
  }
  return B_BAD_SCRIPT_SYNTAX;
}

}  // namespace

void KalvaneApp::MessageReceived(BMessage* MessagePntr) {
  if (AppStatusRequestReceived(this, MessagePntr)) return;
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
  ScriptingRequest Request(MessagePntr, &ReplyMessage, Specifier, ErrorText, sizeof(ErrorText));
  status_t Status = DispatchAppProperty(this, Request, &Specifier.SpecifierMessage);
  SendScriptingReply(MessagePntr, &ReplyMessage, Status, ErrorText);
}
