#include "scripting/ScriptingReply.h"

#include <cstdarg>
#include <cstdio>

#include "app/Application.h"

namespace {

const bigtime_t kReplyTimeout = 500000;  // microseconds

}  // namespace

void SendScriptingReply(BMessage* MessagePntr, BMessage* ReplyPntr, status_t ErrorCode,
                        const char* ErrorText) {
  if (ErrorCode != B_OK) {
    ReplyPntr->AddInt32("error", ErrorCode);
    ReplyPntr->AddString("message", ErrorText);
  }
  // A client that does not take the reply in time loses it; the operation
  // stands all the same.
  MessagePntr->SendReply(ReplyPntr, be_app, kReplyTimeout);
}

void ReplySpecifierFailure(BMessage* MessagePntr, status_t ErrorCode, const char* Format, ...) {
  char ErrorText[2048];
  va_list Arguments;
  va_start(Arguments, Format);
  vsnprintf(ErrorText, sizeof(ErrorText), Format, Arguments);
  va_end(Arguments);

  BMessage ReplyMessage(B_MESSAGE_NOT_UNDERSTOOD);
  ReplyMessage.AddInt32("error", ErrorCode);
  ReplyMessage.AddString("message", ErrorText);
  MessagePntr->SendReply(&ReplyMessage, be_app, kReplyTimeout);
}
