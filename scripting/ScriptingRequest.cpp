#include "scripting/ScriptingRequest.h"

#include <cstdarg>
#include <cstdio>

void ScriptingRequest::Fail(status_t Code, const char* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  vsnprintf(ErrorText, ErrorTextSize, Format, Arguments);
  va_end(Arguments);
  ErrorCode = Code;
}
