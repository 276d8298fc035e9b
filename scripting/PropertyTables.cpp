#include "scripting/PropertyTables.h"

#include <strings.h>

const char* const g_PropertyNames[PN_MAX] = {
    "Children",   "Command",       "CommandLine", "Disable",  "Duplicate",   "Edit",  "Field",
    "Log",        "LogFileEnable", "Model",       "Name",     "Paths",       "Run",   "Serial",
    "Subsidiary", "Template",      "Trigger",     "UserData", "UserTempDir", "Value", "Changes",
    "History",    "NextStarts",    "Output",      "Status"};

PropertyNumbersEnum PropertyNumberOf(const char* PropertyNamePntr) {
  if (PropertyNamePntr == nullptr) return PN_MAX;
  for (int Number = 0; Number < PN_MAX; Number++)
    if (strcasecmp(PropertyNamePntr, g_PropertyNames[Number]) == 0)
      return static_cast<PropertyNumbersEnum>(Number);
  return PN_MAX;
}

bool IsItOurScriptingCommand(const property_info* InfoPntr, const char* PropertyName,
                             uint32 SpecificationKind) {
  if (InfoPntr == nullptr || PropertyName == nullptr) return false;
  for (const property_info* RowPntr = InfoPntr; RowPntr->name != nullptr; RowPntr++) {
    if (strcasecmp(RowPntr->name, PropertyName) != 0) continue;
    for (uint32 Kind : RowPntr->specifiers) {
      if (Kind == 0) break;  // the end of the row's list
      if (Kind == SpecificationKind) return true;
    }
  }
  return false;
}
