// Sending one request to the running application over its socket and
// waiting for the reply.
#pragma once

#include <string>

#include "app/Message.h"

// The signature whose socket kalvanectl talks to.
extern const char* const kTargetSignature;

// Sends the request and waits (at most timeout) for the reply. On failure
// error gets one line to print; B_NAME_NOT_FOUND means that the
// application is not running.
status_t SendRequest(const BMessage& request, bigtime_t timeout, BMessage* reply,
                     std::string* error);
