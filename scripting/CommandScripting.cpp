#include "scripting/CommandScripting.h"

#include "model/Command.h"

const char* StateName(const Command* CommandPntr) {
  return g_CommandStateNames[CommandPntr->m_CommandState];
}

bool ReadNewText(Command* CommandPntr, ScriptingRequest& Request, const char* PropertyName,
                 const char** TextPntr) {
  status_t Status = Request.MessagePntr->FindString("data", TextPntr);
  if (Status == B_OK) return true;
  Request.Fail(Status,
               "Need to specify a \"%s\" string value to set the %s property from.  Was for "
               "Command \"%s\"",
               "data", PropertyName, CommandPntr->Name());
  return false;
}
