// One scripting request as the property handlers of Commands and Fields
// see it: the request, the reply being built, the innermost specifier, and
// the outcome so far (preset to the generic unsupported-operation failure).
#pragma once

#include <cstddef>

#include "app/Message.h"

struct ScriptingRequest {
  BMessage* MessagePntr;         // the request; read for "data", "name", ...
  BMessage* ReplyPntr;           // the reply being built
  uint32 What;                   // the scripting command
  int32 SpecificationKind;       // of the innermost specifier
  const char* PropertyNamePntr;  // as the client spelled it
  status_t ErrorCode;            // B_OK once an operation succeeded
  char* ErrorText;               // the failure text
  size_t ErrorTextSize;

  bool IsDirect(uint32 WantedWhat) const {
    return What == WantedWhat && SpecificationKind == B_DIRECT_SPECIFIER;
  }
  void Succeed() { ErrorCode = B_OK; }
  void Fail(status_t Code, const char* Format, ...) __attribute__((format(printf, 3, 4)));
};
