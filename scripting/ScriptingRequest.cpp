#include "scripting/ScriptingRequest.h"

#include <cstdarg>
#include <cstdio>

#include "app/Application.h"
#include "scripting/PropertyTables.h"

namespace {

const bigtime_t kReplyTimeout = 500000;  // microseconds

// True for the six scripting commands (get, set, count, create, delete,
// execute).
bool IsScriptingCommand(uint32 What) {
  switch (What) {
    case B_GET_PROPERTY:
    case B_SET_PROPERTY:
    case B_COUNT_PROPERTIES:
    case B_CREATE_PROPERTY:
    case B_DELETE_PROPERTY:
    case B_EXECUTE_PROPERTY: return true;
    default: return false;
  }
}

// Reads the innermost specifier again, even when a resolver has popped it.
// Only a specifier of a sub-object (by name, index or range) is read whole
// into *SpecifierPntr: a direct one has nothing else an operation reads.
// False when the request is no scripting command, or its specifier cannot
// be read, or it has none and the object has no DirectProperty.
bool ReadInnermostSpecifier(BMessage* MessagePntr, const char* DirectProperty,
                            BMessage* SpecifierPntr, int32* KindPntr, const char** PropertyPntr) {
  if (!IsScriptingCommand(MessagePntr->what)) return false;
  if (!MessagePntr->HasSpecifiers()) {
    *KindPntr = B_DIRECT_SPECIFIER;
    *PropertyPntr = DirectProperty;
    return DirectProperty != nullptr;
  }
  int32 SpecifierIndex = 0;
  MessagePntr->SetCurrentSpecifier(0);
  if (MessagePntr->WasDelivered() && MessagePntr->FindDirectSpecifier(0, PropertyPntr)) {
    *KindPntr = B_DIRECT_SPECIFIER;
    return true;
  }
  return MessagePntr->GetCurrentSpecifier(&SpecifierIndex, SpecifierPntr, KindPntr, PropertyPntr) ==
         B_OK;
}

// The generic failure's text: the what code's four characters from the
// most significant byte, the specifier kind and the property, then the
// object.
void WriteUnsupportedOperation(ScriptingRequest& Request, std::string_view ObjectDescription) {
  uint32 What = Request.What;
  snprintf(Request.ErrorText, Request.ErrorTextSize,
           "Scripting operation code %c%c%c%c (get, set, count, etc) or access type %d "
           "(direct=1, index=2, reverse index=3, range=4, reverse range=5, name=6, ID=7) is "
           "unsupported for property \"%s\" %.*s",
           char(What >> 24), char(What >> 16), char(What >> 8), char(What),
           int(Request.SpecificationKind), Request.PropertyNamePntr, int(ObjectDescription.size()),
           ObjectDescription.data());
}

// The one reply, sent with the application as the handler for any answer.
// A failure first adds "error" and "message", after the fields already in
// the reply.
void SendScriptingReply(const ScriptingRequest& Request) {
  if (Request.ErrorCode != B_OK) {
    Request.ReplyPntr->AddInt32("error", Request.ErrorCode);
    Request.ReplyPntr->AddString("message", Request.ErrorText);
  }
  // A client that does not take the reply in time loses it; the operation
  // stands all the same.
  Request.MessagePntr->SendReply(Request.ReplyPntr, be_app, kReplyTimeout);
}

}  // namespace

void ScriptingRequest::Fail(status_t Code, const char* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  vsnprintf(ErrorText, ErrorTextSize, Format, Arguments);
  va_end(Arguments);
  ErrorCode = Code;
}

bool ScriptingRequest::ReadDataString(const char* PropertyName, const char** TextPntr,
                                      const char* ObjectFormat, ...) {
  status_t Status = MessagePntr->FindString("data", TextPntr);
  if (Status == B_OK) return true;
  char Object[2048];
  va_list Arguments;
  va_start(Arguments, ObjectFormat);
  vsnprintf(Object, sizeof(Object), ObjectFormat, Arguments);
  va_end(Arguments);
  Fail(Status, "Need to specify a \"%s\" string value to set the %s property from.  Was for %s",
       "data", PropertyName, Object);
  return false;
}

bool AnswerScriptingRequest(BMessage* MessagePntr, const property_info* Table,
                            const char* DirectProperty, std::string_view ObjectDescription,
                            const std::function<void(ScriptingRequest&)>& Dispatch) {
  // 1. The request must name a row of the object's own table.
  BMessage SpecifierMessage;
  int32 SpecificationKind = B_DIRECT_SPECIFIER;
  const char* PropertyNamePntr = nullptr;
  if (!ReadInnermostSpecifier(MessagePntr, DirectProperty, &SpecifierMessage, &SpecificationKind,
                              &PropertyNamePntr) ||
      !IsItOurScriptingCommand(Table, PropertyNamePntr, SpecificationKind))
    return false;

  // 2. The request record, preset to the generic failure; its text is
  // written only for an answer that is a failure no operation described.
  BMessage ReplyMessage(B_REPLY);
  char ErrorText[2048];
  ErrorText[0] = 0;
  ScriptingRequest Request{MessagePntr,         &ReplyMessage,     &SpecifierMessage,
                           MessagePntr->what,   SpecificationKind, PropertyNamePntr,
                           B_BAD_SCRIPT_SYNTAX, ErrorText,         sizeof(ErrorText)};

  // 3. The operation; the object may be gone afterwards.
  Dispatch(Request);

  // 4. The answer, unless the operation keeps the request to answer later.
  if (Request.Held) return true;
  if (Request.ErrorCode != B_OK && ErrorText[0] == 0)
    WriteUnsupportedOperation(Request, ObjectDescription);
  SendScriptingReply(Request);
  return true;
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
