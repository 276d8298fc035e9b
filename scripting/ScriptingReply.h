// How every scripting request is answered: exactly one reply, sent with the
// application as the handler for any answer and a half-second time-out.
#pragma once

#include "app/Message.h"

// Sends ReplyPntr (what code B_REPLY) as the answer to MessagePntr. A
// failure (ErrorCode not B_OK) first adds "error" and "message", after any
// fields already in the reply.
void SendScriptingReply(BMessage* MessagePntr, BMessage* ReplyPntr, status_t ErrorCode,
                        const char* ErrorText);

// Answers MessagePntr with a B_MESSAGE_NOT_UNDERSTOOD reply holding
// "error" = ErrorCode and "message" = the formatted text (at most 2047
// characters). Used when a specifier cannot be resolved.
void ReplySpecifierFailure(BMessage* MessagePntr, status_t ErrorCode, const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
