// A Command's answer to a scripting request for one of its own properties.
#include "app/KalvaneApp.h"
#include "model/Command.h"
#include "scripting/CommandScripting.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingSkeleton.h"
#include "scripting/StatusSuite.h"

namespace {

// Hands the request to the handler of the property it names.
void DispatchCommandProperty(Command* CommandPntr, PropertyNumbersEnum Property,
                             ScriptingRequest& Request) {
  switch (Property) {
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
    case PN_DISABLE: CommandScriptFlag(CommandPntr, Request, &CommandPntr->m_Disabled); break;
    case PN_SUBSIDIARY: CommandScriptSubsidiary(CommandPntr, Request); break;
    case PN_LOG: CommandScriptLog(CommandPntr, Request); break;
    case PN_LOG_FILE_ENABLE:
      CommandScriptFlag(CommandPntr, Request, &CommandPntr->m_LogFileEnabled);
      break;
    case PN_PATHS: CommandScriptPaths(CommandPntr, Request); break;
    case PN_FIELD: CommandScriptField(CommandPntr, Request); break;
    default: break;
  }
}

}  // namespace

void Command::MessageReceived(BMessage* MessagePntr) {
  if (CommandStatusRequestReceived(this, MessagePntr)) return;
  InnermostSpecifier Specifier;
  if (!ReadOwnScriptingRequest(MessagePntr, g_CommandScriptingPropertyList,
                               g_PropertyNames[PN_COMMAND], &Specifier)) {
    BaseChangeScriptable::MessageReceived(MessagePntr);
    return;
  }
  BMessage ReplyMessage(B_REPLY);
  char ErrorText[2048];
  FormatUnsupportedOperation(ErrorText, sizeof(ErrorText), MessagePntr->what, Specifier,
                             "of the Command object named \"%s\".", Name());
  ScriptingRequest Request(MessagePntr, &ReplyMessage, Specifier, ErrorText, sizeof(ErrorText));
  // After this the Command may be gone (deleted, or replaced by its backup).
  DispatchCommandProperty(this, PropertyNumberOf(Specifier.PropertyNamePntr), Request);
  SendScriptingReply(MessagePntr, &ReplyMessage, Request.ErrorCode, ErrorText);
}
