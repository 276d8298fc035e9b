// The UserData property of Commands and Fields, in the order the usage
// listing prints it.

#include "scripting/PropertyTables.h"

// Declares which commands and specifiers the UserData property accepts; the suite query, the
// request handling and the usage listing share this one table. The empty last row has a null name,
// which ends the listing's walk, so new rows belong before it. Each row carries a single command
// because the listing names a row by its first command only. Specifiers match what
// DispatchUserData carries out: count works on the whole store and takes the direct specifier,
// while set, delete and get need a key, given by name or by position. Positions start at zero, so
// three entries accept 0 to 2.
const property_info g_UserDataScriptingPropertyList[] = {
    {"UserData",
     {B_SET_PROPERTY},
     {B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "UserData is used for storing key and value pairs of user specified data into scriptable "
     "objects, currently Commands and Fields.  Setting a key by name creates it if needed; "
     "setting by index changes the entry at that position.  The value is all the items of the "
     "\"data\" field, of any one type (strings, numbers, booleans, messages...), or of the "
     "\"result\" field when there is no \"data\"; without either the key holds no value.  "
     "Keys are compared ignoring letter case.  "
     "For example: kalvanectl set UserData DisplayType of Field URL of Command Backup to URL",
     PN_USER_DATA,
     {},
     {},
     {}},
    {"UserData",
     {B_DELETE_PROPERTY},
     {B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Deletes the UserData entry for the specified name or at the specified index.  "
     "For example: kalvanectl delete UserData HelpText of Command Backup",
     PN_USER_DATA,
     {},
     {},
     {}},
    {"UserData",
     {B_COUNT_PROPERTIES},
     {B_DIRECT_SPECIFIER},
     "Counts the number of UserData entries currently stored.  "
     "For example: kalvanectl count UserData of Field URL of Command Backup",
     PN_USER_DATA,
     {},
     {},
     {}},
    {"UserData",
     {B_GET_PROPERTY},
     {B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Gets the value stored in the UserData entry for the specified name or at the specified "
     "index number (zero based, be wary of the shuffling which happens when items are added or "
     "removed - they're kept in alphabetical order).  The reply has the \"key\" and the value "
     "items in \"result\".  Keys the program itself uses: \"Original Model\" (the name and "
     "version of the Model a Command was made from, removed when its Template is set), "
     "\"DateOffset\" (a date offset such as \"1 day ago\" for a Field's dated Value), "
     "\"Datatype of Input\" and \"Datatype of Output\" (the kinds of data a Command takes "
     "and makes: BaseURL, DownloadURLList or ProcessDir), \"Description\" (your notes), and "
     "the Rename GUI settings.  Keys kept for graphical front ends: \"DisplayType\" (how to "
     "edit a Field: CheckBox, JustNewOps, LocalDir, LocalFile, LocalPath, MultipleChoice, "
     "MultipleChoiceWithText, String, URL, URLDirOnly or Renamer; \"Choices\" and \"Labels\" "
     "go with MultipleChoice), \"Documentation\", \"GroupBox\", \"GUITitles\", \"HelpText\" "
     "and \"VisibleModes\".  "
     "For example: kalvanectl get UserData 0 of Command Backup",
     PN_USER_DATA,
     {},
     {},
     {}},
    {},
};
