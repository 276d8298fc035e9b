// The scripting property tables of the four scriptable object kinds, the
// property names they use, and how a request is matched against them.
#pragma once

#include "app/PropertyInfo.h"

// Every scripting property name, numbered. The handlers compare the
// property a client names against g_PropertyNames, ignoring letter case.
enum PropertyNumbersEnum {
  PN_CHILDREN = 0,
  PN_COMMAND,
  PN_COMMAND_LINE,
  PN_DISABLE,
  PN_DUPLICATE,
  PN_EDIT,
  PN_FIELD,
  PN_LOG,
  PN_LOG_FILE_ENABLE,
  PN_MODEL,
  PN_NAME,
  PN_PATHS,
  PN_RUN,
  PN_SERIAL,
  PN_SUBSIDIARY,
  PN_TEMPLATE,
  PN_TRIGGER,
  PN_USER_DATA,
  PN_USER_TEMP_DIR,
  PN_VALUE,
  // The status suite's, numbered after the original ones so that those
  // keep their numbers.
  PN_CHANGES,
  PN_HISTORY,
  PN_NEXT_STARTS,
  PN_OUTPUT,
  PN_STATUS,
  PN_MAX
};

extern const char* const g_PropertyNames[PN_MAX];

// The number of the property named PropertyNamePntr (letter case ignored),
// or PN_MAX when it is none of them.
PropertyNumbersEnum PropertyNumberOf(const char* PropertyNamePntr);

// Each table ends with an all-zero row; extra_data holds the row's
// PropertyNumbersEnum value. The rows are printed, in order, by the usage
// listing and published by the suite queries.
extern const property_info g_AppScriptingPropertyList[];       // 11 rows
extern const property_info g_CommandScriptingPropertyList[];   // 28 rows
extern const property_info g_FieldScriptingPropertyList[];     // 6 rows
extern const property_info g_UserDataScriptingPropertyList[];  // 4 rows

// The status suite, answered by every Command and by the application after
// their original suites.
extern const char* const g_StatusSuiteName;                // "suite/x-vnd.kalvane.status"
extern const property_info g_StatusCommandPropertyList[];  // 4 rows
extern const property_info g_StatusAppPropertyList[];      // 3 rows

// True when some row of the table is named PropertyName (letter case
// ignored) and lists SpecificationKind among its specifiers. The scripting
// command plays no part: the handler rejects the commands it does not do.
bool IsItOurScriptingCommand(const property_info* InfoPntr, const char* PropertyName,
                             uint32 SpecificationKind);
