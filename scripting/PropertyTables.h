// The scripting property tables of the four scriptable object kinds, and
// how a request is matched against them.
#pragma once

#include "app/PropertyInfo.h"

// Each table ends with an all-zero row; extra_data holds the row's
// PropertyNumbersEnum value. The rows are printed, in order, by the usage
// listing and published by the suite queries.
extern const property_info g_AppScriptingPropertyList[];       // 11 rows
extern const property_info g_CommandScriptingPropertyList[];   // 28 rows
extern const property_info g_FieldScriptingPropertyList[];     // 6 rows
extern const property_info g_UserDataScriptingPropertyList[];  // 4 rows

// True when some row of the table is named PropertyName (letter case
// ignored) and lists SpecificationKind among its specifiers. The scripting
// command plays no part: the handler rejects the commands it does not do.
bool IsItOurScriptingCommand(const property_info* InfoPntr, const char* PropertyName,
                             uint32 SpecificationKind);

// True for the six scripting commands (get, set, count, create, delete,
// execute).
bool IsScriptingCommand(uint32 What);
