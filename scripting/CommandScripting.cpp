/*
 * Holds the checks that several property handlers have in common, so that they refuse bad requests
 * in the same way and with the same wording. The helpers report through the request, which they
 * fail with a code and a message, and through a bool that tells the caller whether to go on. The
 * sense of that bool differs: true from RefuseUnusableFileName means stop, while true from
 * GetOrSetEditedText means the text is stored and the caller must finish the job. Neither helper
 * records a change on the Command.
 */
#include "scripting/CommandScripting.h"

#include "app/KalvaneApp.h"
#include "model/Command.h"

// The state is used directly as an index, so g_CommandStateNames must have an entry for each
// state, in the order of the state values.
const char* StateName(const Command* CommandPntr) {
  return g_CommandStateNames[CommandPntr->m_CommandState];
}

bool RefuseUnusableFileName(const char* NewName, const Command* ExceptPntr,
                            const std::string& Action, ScriptingRequest& Request) {
  // The checks concern the file name made from the Command's name, not the name itself. Two
  // different names can therefore still clash when they lead to the same file name.
  std::string FileName = SanitisedCommandName(NewName);
  // The limit is in bytes, not characters, and is inclusive: a file name of exactly
  // kMaxSanitisedNameLength bytes is accepted and one byte more is refused.
  if (FileName.size() > kMaxSanitisedNameLength) {
    Request.Fail(B_NAME_TOO_LONG,
                 "Can't %s because the name gives a file name of %zu bytes, more than the %zu "
                 "bytes a file name can have",
                 Action.c_str(), FileName.size(), kMaxSanitisedNameLength);
    return true;
  }
  // ExceptPntr leaves one Command out of the search, so that a Command being renamed doesn't clash
  // with its own files.
  if (const Command* HolderPntr = g_App->FindCommandSharingPaths(NewName, ExceptPntr)) {
    Request.Fail(B_NAME_IN_USE,
                 "Can't %s because Command \"%s\" already keeps its log file and work directory "
                 "under the file name \"%s\"",
                 Action.c_str(), HolderPntr->Name(), FileName.c_str());
    return true;
  }
  return false;
}

bool GetOrSetEditedText(Command* CommandPntr, ScriptingRequest& Request, const char* PropertyName,
                        std::string* TextPntr) {
  // A get is answered in full here, in any state, and still returns false, because the caller has
  // nothing left to do.
  if (Request.IsDirect(B_GET_PROPERTY)) {
    Request.ReplyPntr->AddString("result", *TextPntr);
    Request.Succeed();
    return false;
  }
  if (!Request.IsDirect(B_SET_PROPERTY)) return false;
  const char* NewText = nullptr;
  // The data is read before the state is checked, so a set without usable text reports that
  // problem even when the Command isn't being edited.
  if (!Request.ReadDataString(PropertyName, &NewText, "Command \"%s\"", CommandPntr->Name()))
    return false;
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY, "Can't set %s of Command named \"%s\" because it is %s instead of %s",
                 PropertyName, CommandPntr->Name(), StateName(CommandPntr),
                 g_CommandStateNames[CS_EDITING]);
    return false;
  }
  *TextPntr = NewText;
  // The request has not succeeded yet at this point. The caller must still call ChangeHappened and
  // Succeed.
  return true;
}
