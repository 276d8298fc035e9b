// Asking the running application one question and telling a refusal from
// an answer.
#pragma once

#include <string>
#include <vector>

#include "app/Message.h"

// One specifier of a request: a property, with a name or an index, or
// neither (direct).
struct Specifier {
  const char* property;
  std::string name = "";
  int32 index = -1;
};

// Adds the specifiers (innermost first), sends the request and waits at
// most timeout. False when it could not be sent or the reply carries an
// error; error then gets one line: the application's own text, or why it
// could not be reached.
bool Ask(BMessage request, const std::vector<Specifier>& specifiers, bigtime_t timeout,
         BMessage* reply, std::string* error);
