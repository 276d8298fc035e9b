// The application's scripting properties, in the order the usage listing
// prints them.

#include "scripting/PropertyTables.h"

// Describes to the scripting system which requests the application object answers: each entry ties
// a property name to the commands and specifier forms it accepts, a usage text and a PN_ code. A
// name recurs where its commands need separate usage texts, and its entries share one code, so the
// code alone does not tell a get from a create or delete. The Command entry with an empty command
// list matches whatever the command is, but only with a name or index specifier, which keeps it
// apart from the direct count and create entries. The empty last entry ends the table, so new
// entries go before it.
const property_info g_AppScriptingPropertyList[] = {
    {"Serial",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns the change serial number for the Application overall.  It changes whenever "
     "anything in the program changes, such as a Command or Field being created, edited, "
     "renamed, deleted or run, so poll it to find out when to look again.  "
     "For example: kalvanectl get Serial",
     PN_SERIAL,
     {},
     {},
     {}},
    {"Command",
     {B_COUNT_PROPERTIES},
     {B_DIRECT_SPECIFIER},
     "Counts the number of Commands currently in the list of commands.  Index specifiers count "
     "from 0 to one less than this number, in alphabetical order of the Command names (letter "
     "case ignored).  For example: kalvanectl count Command",
     PN_COMMAND,
     {},
     {},
     {}},
    {"Command",
     {B_CREATE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Create a new Command.  Its name is the \"name\" string, or \"Unnamed\" if you don't give "
     "one, and must not already be used by another Command (letter case is ignored).  Without "
     "a \"model\" string the Command starts empty, with no Fields, Template or Trigger.  With a "
     "\"model\" string it is a copy of the Model of that name (see the Model property), "
     "including its Fields, UserData and subsidiary Commands.  The new Command is in edit "
     "mode; finish editing it (execute Edit) before it can run.  "
     "For example: kalvanectl create Command with name=Backup and model=\"Download File(s)\"",
     PN_COMMAND,
     {},
     {},
     {}},
    {"Command",
     {},
     {B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Specify a particular Command sub-object for further scripting.  Give either its name "
     "(letter case ignored) or its index in alphabetical order, starting at 0.  "
     "For example: kalvanectl get Name of Command 0, or kalvanectl do Run of Command Backup",
     PN_COMMAND,
     {},
     {},
     {}},
    {"Model",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets a list of the names of the Models, returned as an array of strings, in alphabetical "
     "order.  Models are prototypes for new Commands, some built in and some made by you from "
     "your own Commands.  Alongside, the \"Datatype of Input\" and \"Datatype of Output\" "
     "arrays give each Model's kinds of input and output data (from its UserData, empty when "
     "not known), in the same order, and \"serial\" gives the Model change serial number (see "
     "Count Model).  For example: kalvanectl get Model",
     PN_MODEL,
     {},
     {},
     {}},
    {"Model",
     {B_COUNT_PROPERTIES},
     {B_DIRECT_SPECIFIER},
     "Gets the serial number for the last change of the Model data.  Note that this is not the "
     "number of Models: it changes when Models are loaded, created or deleted, so you can tell "
     "when your copy of the list of Models is out of date.  For example: kalvanectl count Model",
     PN_MODEL,
     {},
     {},
     {}},
    {"Model",
     {B_CREATE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Creates a Model from a Command.  The \"name\" string names an existing Command; the new "
     "Model is a copy of it, with its Fields, UserData and subsidiary Commands, and gets the "
     "same name.  It is stamped with its name and the current date and time as its version, so "
     "that Commands made from it can be upgraded when a different version comes along.  Fails "
     "if a Model with that name already exists.  Your own Models are saved with the settings.  "
     "For example: kalvanectl create Model with name=Backup",
     PN_MODEL,
     {},
     {},
     {}},
    {"Model",
     {B_DELETE_PROPERTY},
     {B_NAME_SPECIFIER},
     "Deletes the Model specified by the name specifier.  Built-in Models can be deleted too, "
     "but they come back the next time the program starts.  Commands already made from the "
     "Model are not affected.  For example: kalvanectl delete Model Backup",
     PN_MODEL,
     {},
     {},
     {}},
    {"UserTempDir",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns the user specified temporary files directory.  An empty string means the system "
     "default temporary directory is used.  The \"serial\" field gives the change serial "
     "number of the last change to this setting.  For example: kalvanectl get UserTempDir",
     PN_USER_TEMP_DIR,
     {},
     {},
     {}},
    {"UserTempDir",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Change the temporary files directory, where Commands temporarily put their downloaded "
     "files and other temporary things.  The new directory goes in the \"data\" string and has "
     "to be an absolute path, starting with a slash; trailing slashes are removed, and an "
     "empty string (or just a slash) means the system default.  It can't be changed while any "
     "Command is running or waiting for its subsidiary Commands.  The setting is saved.  "
     "For example: kalvanectl set UserTempDir to /var/tmp/kalvane",
     PN_USER_TEMP_DIR,
     {},
     {},
     {}},
    {"UserTempDir",
     {B_DELETE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Put the temporary files directory back to the system default one.  Like setting it, "
     "this can't be done while any Command is running.  "
     "For example: kalvanectl delete UserTempDir",
     PN_USER_TEMP_DIR,
     {},
     {},
     {}},
    {},
};
