// A Field's scripting properties, in the order the usage listing prints
// them.

#include "scripting/PropertyTables.h"

// Tells which property names and specifier kinds a Field claims as its own.
// IsItOurScriptingCommand walks the rows until it meets a null name, so the empty row has to stay
// last. It ignores the command, so the get and set rows of "Value" each match either request. The
// "Field" row lists the name and index kinds because AnswerScriptingRequest reads the innermost
// specifier again after the Command has popped it: deleting Field URL of Command Backup is matched
// as "Field" with B_NAME_SPECIFIER, and without that kind in the row the request would not count
// as the Field's.
const property_info g_FieldScriptingPropertyList[] = {
    {"Name",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the name of this Field.  "
     "For example: kalvanectl get Name of Field 0 of Command Backup",
     PN_NAME,
     {},
     {},
     {}},
    {"Name",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Changes the name of this Field.  The new name goes in the \"data\" string, and the "
     "Command has to be in edit mode.  It fails if the Command already has a Field of that "
     "name, letter case ignored (so the Field's own name in other letter case counts as "
     "taken).  Fields are kept in alphabetical order, so renaming one can change its index.  "
     "Remember to change the Template to match.  "
     "For example: kalvanectl set Name of Field URL of Command Backup to SourceURL",
     PN_NAME,
     {},
     {},
     {}},
    {"Serial",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns the change serial number for this Field, increased when this object changes in "
     "any way (usually due to user editing).  "
     "For example: kalvanectl get Serial of Field URL of Command Backup",
     PN_SERIAL,
     {},
     {},
     {}},
    {"Field",
     {B_DELETE_PROPERTY},
     {B_DIRECT_SPECIFIER, B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Delete this Field.  The Command has to be in edit mode.  "
     "For example: kalvanectl delete Field URL of Command Backup",
     PN_FIELD,
     {},
     {},
     {}},
    {"Value",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the Value of the Field.  The Value is what replaces the Field's name in the "
     "command line.  For example: kalvanectl get Value of Field URL of Command Backup",
     PN_VALUE,
     {},
     {},
     {}},
    {"Value",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Sets the Value of the Field.  The new Value goes in the \"data\" string (any text, even "
     "an empty one), and the Command has to be in edit mode.  The Value replaces the Field's "
     "name in the command line.  "
     "For example: kalvanectl set Value of Field URL of Command Backup to "
     "http://example.com/files/",
     PN_VALUE,
     {},
     {},
     {}},
    {},
};
