// A message as JSON text, for programs that read replies by machine:
//   {"what": "RPLY", "fields": {"result": {"type": "B_STRING_TYPE", "values": ["x"]}}}
// The what code and a type code are their four characters when those are
// printable, else the number; a type with a constant name is named by it.
// Numbers and booleans are JSON values, strings are escaped with invalid
// UTF-8 replaced by U+FFFD, nested messages are objects of the same form,
// points and rectangles arrays of numbers, and anything else (raw data,
// messengers, an item of the wrong size) base64 text.
#pragma once

#include <string>

#include "app/Message.h"

std::string message_to_json(const BMessage& message);

// The text as a JSON string literal, quotes included.
std::string json_string_literal(const std::string& text);

// The text with every byte that is not part of well-formed UTF-8 replaced
// by U+FFFD.
std::string valid_utf8(const std::string& text);
