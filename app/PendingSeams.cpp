// Temporary definitions of member functions whose owners have not yet
// delivered them, so that everything links. None of them does the work:
// each one refuses or does nothing. Each block is deleted by its owner
// when the real functions arrive.

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"


// ---- command-scripting: Command and Field scripting
void Command::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
void Field::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
