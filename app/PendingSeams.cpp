// Temporary definitions of member functions whose owners have not yet
// delivered them, so that everything links. None of them does the work:
// each one refuses or does nothing. Each block is deleted by its owner
// when the real functions arrive.

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"

// ---- exec: running, stopping, polling and logging a Command
status_t Command::StartRun(char*, int) {
  return B_UNSUPPORTED;  // running Commands not built yet
}
status_t Command::StopRun(char*, int) {
  return B_UNSUPPORTED;  // stopping Commands not built yet
}
status_t Command::RunCommand(char*, int) {
  return B_UNSUPPORTED;  // running Commands not built yet
}
status_t Command::StopCommand(char*, int) {
  return B_UNSUPPORTED;  // stopping Commands not built yet
}
void Command::PollAndUpdate(const tm*) {}         // the poll cycle not built yet
void Command::AppendLogText(const char*, int32) {}  // the log not built yet

// ---- command-scripting: Command and Field scripting
void Command::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
void Field::MessageReceived(BMessage* MessagePntr) {
  BaseChangeScriptable::MessageReceived(MessagePntr);
}
