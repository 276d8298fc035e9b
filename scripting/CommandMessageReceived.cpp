// A Command's answer to a scripting request for one of its own properties.
#include <cstdio>

#include "app/KalvaneApp.h"
#include "model/Command.h"
#include "scripting/CommandScripting.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"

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
  BMessage ReplyMessage(B_REPLY);
  BMessage SpecifierMessage;
  char ErrorText[2048];
  ErrorText[0] = 0;

  if (!IsScriptingCommand(MessagePntr->what)) {
    BaseChangeScriptable::MessageReceived(MessagePntr);
    return;
  }

  // The innermost specifier names the property, even when a resolver has
  // popped it: that is how a delete of "Command 3" reaches the Command.
  int32 SpecifierIndex = 0;
  int32 SpecificationKind = B_DIRECT_SPECIFIER;
  const char* PropertyNamePntr = g_PropertyNames[PN_COMMAND];
  if (MessagePntr->HasSpecifiers()) {
    MessagePntr->SetCurrentSpecifier(0);
    if (MessagePntr->GetCurrentSpecifier(&SpecifierIndex, &SpecifierMessage, &SpecificationKind,
                                         &PropertyNamePntr) != B_OK) {
      BaseChangeScriptable::MessageReceived(MessagePntr);
      return;
    }
  }
  if (!IsItOurScriptingCommand(g_CommandScriptingPropertyList, PropertyNamePntr,
                               SpecificationKind)) {
    BaseChangeScriptable::MessageReceived(MessagePntr);
    return;
  }

  uint32 What = MessagePntr->what;
  snprintf(ErrorText, sizeof(ErrorText),
           "Scripting operation code %c%c%c%c (get, set, count, etc) or access type %d "
           "(direct=1, index=2, reverse index=3, range=4, reverse range=5, name=6, ID=7) is "
           "unsupported for property \"%s\" of the Command object named \"%s\".",
           char(What >> 24), char(What >> 16), char(What >> 8), char(What), int(SpecificationKind),
           PropertyNamePntr, Name());
  ScriptingRequest Request{MessagePntr,       &ReplyMessage,           What,
                           SpecificationKind, PropertyNamePntr,        B_BAD_SCRIPT_SYNTAX,
                           ErrorText,         sizeof(ErrorText)};
  // After this the Command may be gone (deleted, or replaced by its backup).
  DispatchCommandProperty(this, PropertyNumberOf(PropertyNamePntr), Request);
  SendScriptingReply(MessagePntr, &ReplyMessage, Request.ErrorCode, ErrorText);
}
