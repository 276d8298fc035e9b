// The suite queries: each class adds its suite name and its property table
// (flattened) and then asks its parent class, so that a Command lists its
// own suite, then the UserData suite, then the platform handler's. The
// application and a Command list the status suite after all of those.

#include "app/KalvaneApp.h"
#include "app/PropertyInfo.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "scripting/PropertyTables.h"

status_t KalvaneApp::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      add_suite(MessagePntr, "suite/vnd.hollins.kalvane.application", g_AppScriptingPropertyList);
  if (Status == B_OK) Status = BApplication::GetSupportedSuites(MessagePntr);
  if (Status != B_OK) return Status;
  return add_suite(MessagePntr, g_StatusSuiteName, g_StatusAppPropertyList);
}

status_t Command::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      add_suite(MessagePntr, "suite/vnd.hollins.kalvane.command", g_CommandScriptingPropertyList);
  if (Status == B_OK) Status = BaseChangeScriptable::GetSupportedSuites(MessagePntr);
  if (Status != B_OK) return Status;
  return add_suite(MessagePntr, g_StatusSuiteName, g_StatusCommandPropertyList);
}

status_t Field::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      add_suite(MessagePntr, "suite/vnd.hollins.kalvane.field", g_FieldScriptingPropertyList);
  if (Status != B_OK) return Status;
  return BaseChangeScriptable::GetSupportedSuites(MessagePntr);
}

status_t BaseChangeScriptable::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      add_suite(MessagePntr, "suite/vnd.hollins.kalvane.userdata", g_UserDataScriptingPropertyList);
  if (Status != B_OK) return Status;
  return BHandler::GetSupportedSuites(MessagePntr);
}
