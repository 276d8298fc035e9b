// Printing a reply the way the hey tool does.
#pragma once

#include <string>

#include "app/Message.h"

// B_MESSAGE_NOT_UNDERSTOOD and B_ERROR replies are failures.
bool IsErrorReply(const BMessage& reply);

// A failure, or a reply that carries a non-zero "error" (how an object
// refuses a request); text gets its "message", or the error line.
bool ReplyCarriesError(const BMessage& reply, std::string* text);

// The name of the first string field (nested ones included) that hey's
// form cuts at 512 characters, or empty when none is cut.
std::string CutTextField(const BMessage& reply);

// What hey prints for the reply: the error line of a failure; otherwise
// "Reply " and the message, or with onlyResult the first "result" value.
std::string FormatReply(const BMessage& reply, bool onlyResult);
