// A Command's scripting properties, in the order the usage listing prints
// them.

#include "scripting/PropertyTables.h"

// Each row gives a property's name, the operations and specifiers it accepts, its usage text and
// its PN_ number. A property has several rows when its operations need separate usage texts: Edit
// has four, all carrying PN_EDIT. The number must have a matching case in DispatchCommandProperty,
// or the request goes unanswered. The last Field row lists no operation, which matches any of
// them, and takes a name or an index, so it selects a Field instead of acting on the Command. The
// empty row at the end marks the end of the table and must stay last.
const property_info g_CommandScriptingPropertyList[] = {
    {"Name",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the name of this Command.  Names are unique, ignoring letter case, and also name "
     "the Command's log file and work directory.  For example: kalvanectl get Name of Command 0",
     PN_NAME,
     {},
     {},
     {}},
    {"Name",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Changes the name of this Command.  The new name goes in the \"data\" string.  It must not "
     "be the name of any Command, this one included (letter case is ignored), must not be "
     "empty, must not contain slashes or backslashes and must not be all periods.  A "
     "subsidiary Command can't be renamed, since it is named after its ancestor; renaming the "
     "ancestor renames its subsidiary Commands too.  The log file and work directory are "
     "renamed to match.  Works in any state, even while running.  "
     "For example: kalvanectl set Name of Command Backup to \"Nightly Backup\"",
     PN_NAME,
     {},
     {},
     {}},
    {"Serial",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns the change serial number for this Command, increased when this object or any of "
     "its children change in any way (including new log text, settings modifications, etc).  "
     "For example: kalvanectl get Serial of Command Backup",
     PN_SERIAL,
     {},
     {},
     {}},
    {"Command",
     {B_DELETE_PROPERTY},
     {B_DIRECT_SPECIFIER, B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Delete this Command.  The Command has to be in edit mode (create Edit first).  Its log "
     "file and work directory are moved to the Trash, and its Fields and subsidiary Commands "
     "are deleted with it.  For example: kalvanectl delete Command Backup",
     PN_COMMAND,
     {},
     {},
     {}},
    {"Duplicate",
     {B_CREATE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Make a copy of this Command.  The copy is named by the optional \"name\" string, or "
     "\"Unnamed\" without one, which must not be the name of an existing Command.  It has the "
     "same Template, Trigger, Fields, UserData and subsidiary Commands, and starts in edit "
     "mode.  Any Command can be copied, whatever it is doing.  "
     "For example: kalvanectl PCRT Duplicate of Command Backup with name=Backup2 (PCRT, the "
     "code of create, since the create verb takes no Command specifier)",
     PN_DUPLICATE,
     {},
     {},
     {}},
    {"Edit",
     {B_CREATE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Start editing this Command.  It has to be ready to run (not running or already being "
     "edited).  A backup copy is taken so that the editing can be cancelled.  While it is "
     "being edited the Command doesn't run.  Subsidiary Commands follow their ancestor's edit "
     "mode: edit the ancestor instead.  "
     "For example: kalvanectl PCRT Edit of Command Backup (PCRT, the code of create, since "
     "the create verb takes no Command specifier)",
     PN_EDIT,
     {},
     {},
     {}},
    {"Edit",
     {B_DELETE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Cancel the editing of this Command.  Everything goes back to how it was when editing "
     "started (name, Template, Trigger, Fields and UserData) and the Command is ready to run "
     "again.  For example: kalvanectl delete Edit of Command Backup",
     PN_EDIT,
     {},
     {},
     {}},
    {"Edit",
     {B_EXECUTE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Finish editing the Command.  The changes are kept and the Command is ready to run again.  "
     "For example: kalvanectl do Edit of Command Backup",
     PN_EDIT,
     {},
     {},
     {}},
    {"Edit",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns true if the Command is being edited, false otherwise.  "
     "For example: kalvanectl get Edit of Command Backup",
     PN_EDIT,
     {},
     {},
     {}},
    {"Run",
     {B_EXECUTE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Start running the Command.  It has to be ready to run (not being edited and not already "
     "running), and the program must not be shutting down.  The command line is built from "
     "the Template and the Field Values and run by the shell; its output goes to the log.  "
     "Deleting Run stops a running Command.  "
     "For example: kalvanectl do Run of Command Backup, or kalvanectl delete Run of Command "
     "Backup",
     PN_RUN,
     {},
     {},
     {}},
    {"Run",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns true if the Command is running or waiting for child Commands to finish running, "
     "false otherwise.  The \"waiting\" field is true while it waits for its subsidiary "
     "Commands.  For example: kalvanectl get Run of Command Backup",
     PN_RUN,
     {},
     {},
     {}},
    {"Template",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the Template for building the command line used by this Command.  "
     "For example: kalvanectl get Template of Command Backup",
     PN_TEMPLATE,
     {},
     {},
     {}},
    {"Template",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Set the Template for building the command line used by this Command.  The new text goes "
     "in the \"data\" string, and the Command has to be in edit mode.  In the command line, "
     "each Field name (with its suffix words) is replaced by the Field's Value, and KLVName, "
     "KLVMyName, KLVWorkDir, KLVLogFile and KLVTempDir by the Command's names and paths.  "
     "Setting the Template means the Command is no longer upgraded from its Model.  "
     "For example: kalvanectl set Template of Command Backup to \"cp -r SourceDir KLVWorkDir\"",
     PN_TEMPLATE,
     {},
     {},
     {}},
    {"CommandLine",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the current command line for this Command.  It is built afresh from the Template and "
     "the Field Values, in any state.  For example: kalvanectl get CommandLine of Command Backup",
     PN_COMMAND_LINE,
     {},
     {},
     {}},
    {"Trigger",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the Trigger string used by this Command.  "
     "For example: kalvanectl get Trigger of Command Backup",
     PN_TRIGGER,
     {},
     {},
     {}},
    {"Trigger",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Set the Trigger string used by this Command.  The new Trigger goes in the \"data\" "
     "string, and the Command has to be in edit mode.  An empty Trigger means the Command "
     "only runs when asked; \"@Launch\" runs it when the program starts; a cron style time "
     "specification (day of week, month, day of month, hour, minute: the opposite of "
     "crontab's order) runs it at those times; the name of another Command runs it after "
     "that Command finishes successfully.  For example, every day at 3:00: kalvanectl set "
     "Trigger of Command Backup to \"* * * 3 0\"",
     PN_TRIGGER,
     {},
     {},
     {}},
    {"Children",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the list of child Commands to this Command, and other relatives.  The \"result\" "
     "array names the Commands whose Trigger is this Command, in alphabetical order; a bool "
     "\"subsidiary\" in the request lists only the subsidiary ones (true) or only the others "
     "(false).  \"ancestor\" names the nearest non-subsidiary ancestor of a subsidiary "
     "Command, and \"parent\" the Command named by this one's Trigger.  "
     "For example: kalvanectl get Children of Command Backup with subsidiary=bool(false)",
     PN_CHILDREN,
     {},
     {},
     {}},
    {"Disable",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the disable status of this Command.  A disabled Command is not started by its "
     "Trigger, though it can still be run when asked.  "
     "For example: kalvanectl get Disable of Command Backup",
     PN_DISABLE,
     {},
     {},
     {}},
    {"Disable",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Set the disable status of this Command.  Send the new status as the bool \"data\"; it "
     "can be changed in any state.  For example: kalvanectl set Disable of Command Backup to "
     "true",
     PN_DISABLE,
     {},
     {},
     {}},
    {"Subsidiary",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Gets the Subsidiary status of this Command.  A subsidiary Command is part of the family "
     "of its nearest non-subsidiary ancestor: it shares its name, log file and work "
     "directory, follows its edit mode, and the ancestor waits for it to finish.  "
     "For example: kalvanectl get Subsidiary of Command Backup",
     PN_SUBSIDIARY,
     {},
     {},
     {}},
    {"Subsidiary",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Sets the Subsidiary status of this Command.  Send the new status as the bool \"data\"; "
     "it can be changed in any state.  A subsidiary Command whose Trigger doesn't name an "
     "existing Command is deleted.  "
     "For example: kalvanectl set Subsidiary of Command Backup.001 to true",
     PN_SUBSIDIARY,
     {},
     {},
     {}},
    {"Log",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the accumulated log output (currently Standard Output and Standard Error combined) "
     "from the execution of this Command.  Reading the log empties it, so the next read "
     "returns only newer output; at most 2000000 bytes are kept.  "
     "For example: kalvanectl get Log of Command Backup",
     PN_LOG,
     {},
     {},
     {}},
    {"LogFileEnable",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns a boolean that is TRUE if the output from this Command is being logged to a "
     "file.  For example: kalvanectl get LogFileEnable of Command Backup",
     PN_LOG_FILE_ENABLE,
     {},
     {},
     {}},
    {"LogFileEnable",
     {B_SET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Turns on or off file logging of this Command's output.  Send the new setting as the "
     "bool \"data\"; it takes effect from the next run.  "
     "For example: kalvanectl set LogFileEnable of Command Backup to true",
     PN_LOG_FILE_ENABLE,
     {},
     {},
     {}},
    {"Paths",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Returns strings for the various stock paths for this Command.  \"KLVName\" is the name "
     "used for the files (the ancestor's for a subsidiary Command), \"KLVLogFile\" the log "
     "file, \"KLVTempDir\" the temporary directory and \"KLVWorkDir\" the work directory.  "
     "For example: kalvanectl get Paths of Command Backup",
     PN_PATHS,
     {},
     {},
     {}},
    {"Field",
     {B_CREATE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Create a new Field inside the Command.  It is named by the optional \"name\" string, or "
     "\"Unnamed\" without one, which must not be the name of another Field of this Command "
     "(letter case ignored), and starts with an empty Value.  The Command has to be in edit "
     "mode.  For example: kalvanectl PCRT Field of Command Backup with name=SourceDir (PCRT, "
     "the code of create, since the create verb takes no Command specifier)",
     PN_FIELD,
     {},
     {},
     {}},
    {"Field",
     {B_COUNT_PROPERTIES},
     {B_DIRECT_SPECIFIER},
     "Counts the number of Fields in the Command.  "
     "For example: kalvanectl count Field of Command Backup",
     PN_FIELD,
     {},
     {},
     {}},
    {"Field",
     {},
     {B_NAME_SPECIFIER, B_INDEX_SPECIFIER},
     "Specify a particular Field sub-object of a Command for further scripting.  Give either "
     "its name (letter case ignored) or its index in alphabetical order of the Field names, "
     "starting at 0; renaming, adding or removing Fields shifts the indices.  "
     "For example: kalvanectl get Value of Field SourceDir of Command Backup",
     PN_FIELD,
     {},
     {},
     {}},
    {},
};
