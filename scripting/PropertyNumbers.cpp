/*
 * Turns a property name into its number by a linear search that ignores letter case.
 */
#include "scripting/PropertyNumbers.h"

#include <strings.h>

// The position is the number, so the order has to follow PropertyNumbersEnum: "field" matches
// entry 6, which is PN_FIELD.
const char* const g_PropertyNames[PN_MAX] = {
    "Children",   "Command",       "CommandLine", "Disable",  "Duplicate",   "Edit", "Field",
    "Log",        "LogFileEnable", "Model",       "Name",     "Paths",       "Run",  "Serial",
    "Subsidiary", "Template",      "Trigger",     "UserData", "UserTempDir", "Value"};

PropertyNumbersEnum PropertyNumberOf(const char* PropertyNamePntr) {
  if (PropertyNamePntr == nullptr) return PN_MAX;
  for (int Number = 0; Number < PN_MAX; Number++)
    if (strcasecmp(PropertyNamePntr, g_PropertyNames[Number]) == 0)
      return static_cast<PropertyNumbersEnum>(Number);
  return PN_MAX;
}
