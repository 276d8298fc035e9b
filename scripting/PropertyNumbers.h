// Every scripting property name, numbered. The handlers compare the
// property a client names against g_PropertyNames, ignoring letter case.
#pragma once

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
  PN_MAX
};

extern const char* const g_PropertyNames[PN_MAX];

// The number of the property named PropertyNamePntr (letter case ignored),
// or PN_MAX when it is none of them.
PropertyNumbersEnum PropertyNumberOf(const char* PropertyNamePntr);
