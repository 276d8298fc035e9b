// One scripting request as the property handlers of Commands, Fields and
// UserData see it: the request, the reply being built, the innermost
// specifier, and the outcome so far (preset to the generic
// unsupported-operation failure).
#pragma once

#include <cstddef>

#include "app/Message.h"
#include "scripting/ScriptingSkeleton.h"

struct ScriptingRequest {
  BMessage* MessagePntr;         // the request; read for "data", "name", ...
  BMessage* ReplyPntr;           // the reply being built
  uint32 What;                   // the scripting command
  int32 SpecificationKind;       // of the innermost specifier
  const char* PropertyNamePntr;  // as the client spelled it
  status_t ErrorCode;            // B_OK once an operation succeeded
  char* ErrorText;               // the failure text
  size_t ErrorTextSize;

  // A request for the property of Specifier, preset to the generic
  // unsupported-operation failure already written into ErrorText.
  ScriptingRequest(BMessage* Message, BMessage* Reply, const InnermostSpecifier& Specifier,
                   char* Text, size_t TextSize)
      : MessagePntr(Message),
        ReplyPntr(Reply),
        What(Message->what),
        SpecificationKind(Specifier.SpecificationKind),
        PropertyNamePntr(Specifier.PropertyNamePntr),
        ErrorCode(B_BAD_SCRIPT_SYNTAX),
        ErrorText(Text),
        ErrorTextSize(TextSize) {}

  bool IsDirect(uint32 WantedWhat) const {
    return What == WantedWhat && SpecificationKind == B_DIRECT_SPECIFIER;
  }
  void Succeed() { ErrorCode = B_OK; }
  void Fail(status_t Code, const char* Format, ...) __attribute__((format(printf, 3, 4)));
};
