// The suite queries: each class adds its suite name and its property table
// (flattened) and then asks its parent class, so that a Command lists its
// own suite, then the UserData suite, then the platform handler's.

#include <string>

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "scripting/PropertyTables.h"
#include "scripting/StatusSuite.h"

namespace {

status_t AddSuite(BMessage* MessagePntr, const char* SuiteName, const property_info* TablePntr) {
  status_t Status = MessagePntr->AddString("suites", SuiteName);
  if (Status != B_OK) return Status;
  BPropertyInfo PropertyInfo(TablePntr);
  std::string Flattened(PropertyInfo.FlattenedSize(), '\0');
  Status = PropertyInfo.Flatten(Flattened.data(), static_cast<ssize_t>(Flattened.size()));
  if (Status != B_OK) return Status;
  return MessagePntr->AddData("messages", PropertyInfo.TypeCode(), Flattened.data(),
                              static_cast<ssize_t>(Flattened.size()), false);
}

}  // namespace

// The status suite comes after all of the object's original suites.
status_t KalvaneApp::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      AddSuite(MessagePntr, "suite/vnd.hollins.kalvane.application", g_AppScriptingPropertyList);
  if (Status == B_OK) Status = BApplication::GetSupportedSuites(MessagePntr);
  if (Status != B_OK) return Status;
  return AddSuite(MessagePntr, g_StatusSuiteName, g_StatusAppPropertyList);
}

status_t Command::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      AddSuite(MessagePntr, "suite/vnd.hollins.kalvane.command", g_CommandScriptingPropertyList);
  if (Status == B_OK) Status = BaseChangeScriptable::GetSupportedSuites(MessagePntr);
  if (Status != B_OK) return Status;
  return AddSuite(MessagePntr, g_StatusSuiteName, g_StatusCommandPropertyList);
}

status_t Field::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      AddSuite(MessagePntr, "suite/vnd.hollins.kalvane.field", g_FieldScriptingPropertyList);
  if (Status != B_OK) return Status;
  return BaseChangeScriptable::GetSupportedSuites(MessagePntr);
}

status_t BaseChangeScriptable::GetSupportedSuites(BMessage* MessagePntr) {
  status_t Status =
      AddSuite(MessagePntr, "suite/vnd.hollins.kalvane.userdata", g_UserDataScriptingPropertyList);
  if (Status != B_OK) return Status;
  return BHandler::GetSupportedSuites(MessagePntr);
}
