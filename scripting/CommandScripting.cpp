#include "scripting/CommandScripting.h"

#include "app/KalvaneApp.h"
#include "model/Command.h"

const char* StateName(const Command* CommandPntr) {
  return g_CommandStateNames[CommandPntr->m_CommandState];
}

bool GetOrSetEditedText(Command* CommandPntr, ScriptingRequest& Request, const char* PropertyName,
                        std::string* TextPntr) {
  if (Request.IsDirect(B_GET_PROPERTY)) {
    Request.ReplyPntr->AddString("result", *TextPntr);
    Request.Succeed();
    return false;
  }
  if (!Request.IsDirect(B_SET_PROPERTY)) return false;
  const char* NewText = nullptr;
  if (!Request.ReadDataString(PropertyName, &NewText, "Command \"%s\"", CommandPntr->Name()))
    return false;
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY, "Can't set %s of Command named \"%s\" because it is %s instead of %s",
                 PropertyName, CommandPntr->Name(), StateName(CommandPntr),
                 g_CommandStateNames[CS_EDITING]);
    return false;
  }
  *TextPntr = NewText;
  return true;
}
