/*
 * Matches a property name and specifier kind against a table ended by a null name, and separately
 * tells the six scripting commands from other message codes.
 */
#include <strings.h>

#include "scripting/PropertyTables.h"

bool IsItOurScriptingCommand(const property_info* InfoPntr, const char* PropertyName,
                             uint32 SpecificationKind) {
  if (InfoPntr == nullptr || PropertyName == nullptr) return false;
  for (const property_info* RowPntr = InfoPntr; RowPntr->name != nullptr; RowPntr++) {
    if (strcasecmp(RowPntr->name, PropertyName) != 0) continue;
    // A row without the kind does not end the search, since a later row can repeat the name with
    // other specifiers.
    for (uint32 Kind : RowPntr->specifiers) {
      if (Kind == 0) break;  // the end of the row's list
      if (Kind == SpecificationKind) return true;
    }
  }
  return false;
}

bool IsScriptingCommand(uint32 What) {
  switch (What) {
    case B_GET_PROPERTY:
    case B_SET_PROPERTY:
    case B_COUNT_PROPERTIES:
    case B_CREATE_PROPERTY:
    case B_DELETE_PROPERTY:
    case B_EXECUTE_PROPERTY: return true;
    default: return false;
  }
}
