// The handlers of a Command's own scripting properties. Command's
// MessageReceived reads the request, then hands it to the handler of the
// property it names; each handler answers the operations it supports and
// leaves the others to the generic failure.
#pragma once

#include <string>

#include "scripting/ScriptingRequest.h"

class Command;

// What the handlers share: the display name of the Command's state.
const char* StateName(const Command* CommandPntr);
// Answers a get of one of the Command's texts, or stores the text a set
// brings while the Command is being edited. True only when a set has
// stored it: the caller then records the change and succeeds.
bool GetOrSetEditedText(Command* CommandPntr, ScriptingRequest& Request, const char* PropertyName,
                        std::string* TextPntr);
// Refuses a new name whose file name is too long, or is the one another
// Command (other than ExceptPntr) keeps its log file and work directory
// under; Action says what was refused ("rename \"a\" to \"b\""). True when
// the request was failed.
bool RefuseUnusableFileName(const char* NewName, const Command* ExceptPntr,
                            const std::string& Action, ScriptingRequest& Request);

// Properties that name, identify, delete, duplicate and edit a Command.
void CommandScriptName(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptSerial(Command* CommandPntr, ScriptingRequest& Request);
// The Command may be destroyed: its caller must not touch it afterwards.
void CommandScriptDelete(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptDuplicate(Command* CommandPntr, ScriptingRequest& Request);
// Cancelling an edit destroys the Command: see CommandScriptDelete.
void CommandScriptEdit(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptTemplate(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptCommandLine(Command* CommandPntr, ScriptingRequest& Request);

// Properties that run, relate, flag, log and hold Fields.
void CommandScriptRun(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptTrigger(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptChildren(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptFlag(Command* CommandPntr, ScriptingRequest& Request, bool* FlagPntr);
void CommandScriptSubsidiary(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptLog(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptPaths(Command* CommandPntr, ScriptingRequest& Request);
void CommandScriptField(Command* CommandPntr, ScriptingRequest& Request);
