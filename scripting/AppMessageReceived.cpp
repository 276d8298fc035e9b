// The application's answer to a scripting request for one of its own
// properties: Serial, Command, Model and UserTempDir, then those of the
// status suite.

#include "app/KalvaneApp.h"
#include "scripting/AppScriptingOperations.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingRequest.h"
#include "scripting/StatusSuite.h"

namespace {

// Runs the operation the request names; without one the request keeps its
// unsupported-operation failure.
void DispatchAppProperty(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_SERIAL:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        Request.ReplyPntr->AddInt32("result", AppPntr->m_ChangeSerial);
        Request.Succeed();
      }
      break;
    case PN_COMMAND:
      if (Request.IsDirect(B_COUNT_PROPERTIES)) {
        Request.ReplyPntr->AddInt32("result", static_cast<int32>(AppPntr->m_CommandMap.size()));
        Request.Succeed();
      } else if (Request.IsDirect(B_CREATE_PROPERTY)) {
        CreateCommand(AppPntr, Request);
      }
      break;
    case PN_MODEL:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        ListModels(AppPntr, Request);
      } else if (Request.IsDirect(B_COUNT_PROPERTIES)) {
        Request.ReplyPntr->AddInt32("result", AppPntr->m_SerialWhenModelsLastChanged);
        Request.Succeed();
      } else if (Request.IsDirect(B_CREATE_PROPERTY)) {
        CreateModel(AppPntr, Request);
      } else if (Request.What == B_DELETE_PROPERTY &&
                 Request.SpecificationKind == B_NAME_SPECIFIER) {
        DeleteModel(AppPntr, Request);
      }
      break;
    case PN_USER_TEMP_DIR:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        Request.ReplyPntr->AddString("result", AppPntr->m_UserSpecifiedTemporaryDirectory);
        Request.ReplyPntr->AddInt32("serial", AppPntr->m_UserSpecifiedTemporaryDirectorySerial);
        Request.Succeed();
      } else if (Request.IsDirect(B_SET_PROPERTY)) {
        // Worded apart from the Commands' and Fields' reader: the property
        // is quoted and no object is named.
        const char* NewValue = nullptr;
        status_t Status = Request.MessagePntr->FindString("data", &NewValue);
        if (Status != B_OK)
          Request.Fail(Status, "Need to specify a \"%s\" string value to set the \"%s\" property.",
                       "data", Request.PropertyNamePntr);
        else
          ChangeUserTempDir(AppPntr, Request, NewValue);
      } else if (Request.IsDirect(B_DELETE_PROPERTY)) {
        ChangeUserTempDir(AppPntr, Request, "");
      }
      break;
    default: break;
  }
}

}  // namespace

void KalvaneApp::MessageReceived(BMessage* MessagePntr) {
  // A request without specifiers, or for a property of no row, is the
  // platform's.
  const char* const Description = "of the QORVKalvane Application level object";
  if (AnswerScriptingRequest(
          MessagePntr, g_AppScriptingPropertyList, nullptr, Description,
          [this](ScriptingRequest& Request) { DispatchAppProperty(this, Request); }))
    return;
  if (!AnswerScriptingRequest(
          MessagePntr, g_StatusAppPropertyList, nullptr, Description,
          [this](ScriptingRequest& Request) { DispatchAppStatusProperty(this, Request); }))
    BApplication::MessageReceived(MessagePntr);
}
