// How every scriptable object answers a request for one of its own
// properties: the request is read and matched against the object's table,
// the generic unsupported-operation failure is preset, the object's
// dispatch runs the operation, and exactly one reply goes back (now, or
// later by whoever held the request).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/Message.h"
#include "app/PropertyInfo.h"

// One scripting request as the operations see it: the request, the reply
// being built, the innermost specifier, and the outcome so far.
struct ScriptingRequest {
  BMessage* MessagePntr;             // the request; read for "data", "name", ...
  BMessage* ReplyPntr;               // the reply being built
  const BMessage* SpecifierMsgPntr;  // the innermost specifier; read for "name", "index"
  uint32 What;                       // the scripting command
  int32 SpecificationKind;           // of the innermost specifier
  const char* PropertyNamePntr;      // as the client spelled it
  status_t ErrorCode;                // B_OK once an operation succeeded
  char* ErrorText;                   // the failure text
  size_t ErrorTextSize;
  // Set by an operation that kept the request to answer it later itself:
  // no reply goes back now.
  bool Held = false;

  bool IsDirect(uint32 WantedWhat) const {
    return What == WantedWhat && SpecificationKind == B_DIRECT_SPECIFIER;
  }
  void Succeed() { ErrorCode = B_OK; }
  void Fail(status_t Code, const char* Format, ...) __attribute__((format(printf, 3, 4)));

  // Reads the string "data" that a set of PropertyName brings. Without
  // one, fails the request naming the object (formatted from
  // ObjectFormat) and returns false.
  bool ReadDataString(const char* PropertyName, const char** TextPntr, const char* ObjectFormat,
                      ...) __attribute__((format(printf, 4, 5)));
};

// Answers MessagePntr when it is a scripting command for a row of Table. A
// request without specifiers names DirectProperty with the direct
// specifier; with a null DirectProperty it is not ours. ObjectDescription
// ends the unsupported-operation text; Dispatch runs the operation and may
// destroy the object. False, having done nothing, when the request is not
// ours: the caller passes it on to its parent class.
bool AnswerScriptingRequest(BMessage* MessagePntr, const property_info* Table,
                            const char* DirectProperty, std::string_view ObjectDescription,
                            const std::function<void(ScriptingRequest&)>& Dispatch);

// Answers MessagePntr with a B_MESSAGE_NOT_UNDERSTOOD reply holding
// "error" = ErrorCode and "message" = the formatted text (at most 2047
// characters). Used when a specifier cannot be resolved.
void ReplySpecifierFailure(BMessage* MessagePntr, status_t ErrorCode, const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
