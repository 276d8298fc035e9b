// A Command's answer to a scripting request for one of its own properties.
#include <string>

#include "model/Command.h"
#include "scripting/CommandScripting.h"
#include "scripting/PropertyTables.h"
#include "scripting/StatusSuite.h"

namespace {

// Hands the request to the handler of the property it names. The Command
// may be gone afterwards (deleted, or replaced by its backup).
void DispatchCommandProperty(Command* CommandPntr, ScriptingRequest& Request) {
  // The switch works on the number PropertyNumberOf gives for the property's name, so a new
  // property needs a case here as well as a row in the property list. An operation that its
  // handler doesn't support neither succeeds nor fails the request, and control simply comes back
  // here. Nothing after the switch may use CommandPntr, because deleting, cancelling an edit, or
  // changing the Trigger or the Subsidiary flag can destroy the Command.
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_NAME: CommandScriptName(CommandPntr, Request); break;
    case PN_SERIAL: CommandScriptSerial(CommandPntr, Request); break;
    case PN_COMMAND: CommandScriptDelete(CommandPntr, Request); break;
    case PN_DUPLICATE: CommandScriptDuplicate(CommandPntr, Request); break;
    case PN_EDIT: CommandScriptEdit(CommandPntr, Request); break;
    case PN_TEMPLATE: CommandScriptTemplate(CommandPntr, Request); break;
    case PN_COMMAND_LINE: CommandScriptCommandLine(CommandPntr, Request); break;
    case PN_RUN: CommandScriptRun(CommandPntr, Request); break;
    case PN_TRIGGER: CommandScriptTrigger(CommandPntr, Request); break;
    case PN_CHILDREN: CommandScriptChildren(CommandPntr, Request); break;
    // Disable and LogFileEnable share one handler, which gets the address of the member to read or
    // write. Subsidiary has its own handler because changing it also means recomputing the
    // relations.
    case PN_DISABLE: CommandScriptFlag(CommandPntr, Request, &CommandPntr->m_Disabled); break;
    case PN_SUBSIDIARY: CommandScriptSubsidiary(CommandPntr, Request); break;
    case PN_LOG: CommandScriptLog(CommandPntr, Request); break;
    case PN_LOG_FILE_ENABLE:
      CommandScriptFlag(CommandPntr, Request, &CommandPntr->m_LogFileEnabled);
      break;
    case PN_PATHS: CommandScriptPaths(CommandPntr, Request); break;
    case PN_FIELD: CommandScriptField(CommandPntr, Request); break;
    // A property number without a case leaves the request untouched, neither succeeded nor failed.
    default: break;
  }
}

}  // namespace

// Tries the Command's own properties first, then the status suite, and passes the message to the
// base class only when both calls return false. The handler may destroy this object during the
// first call, so a true result has to lead straight to the return, with no member used on the way.
void Command::MessageReceived(BMessage* MessagePntr) {
  // Built once, before any handler runs, as a string of its own that holds a copy of the name. For
  // a Command called Backup it reads: of the Command object named "Backup".
  std::string Description = "of the Command object named \"" + std::string(Name()) + "\".";
  if (AnswerScriptingRequest(
          MessagePntr, g_CommandScriptingPropertyList, g_PropertyNames[PN_COMMAND], Description,
          [this](ScriptingRequest& Request) { DispatchCommandProperty(this, Request); }))
    return;
  // The second table has its own dispatcher and passes nullptr where the first call passes the
  // name of the Command property.
  if (!AnswerScriptingRequest(
          MessagePntr, g_StatusCommandPropertyList, nullptr, Description,
          [this](ScriptingRequest& Request) { DispatchCommandStatusProperty(this, Request); }))
    BaseChangeScriptable::MessageReceived(MessagePntr);
}
