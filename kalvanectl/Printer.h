// Printing a reply the way the hey tool does.
#pragma once

#include <string>

#include "app/Message.h"

// B_MESSAGE_NOT_UNDERSTOOD and B_ERROR replies are failures.
bool IsErrorReply(const BMessage& reply);

// What hey prints for the reply: the error line of a failure; otherwise
// "Reply " and the message, or with onlyResult the first "result" value.
std::string FormatReply(const BMessage& reply, bool onlyResult);
