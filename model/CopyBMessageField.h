// Copies every item of one named field from one message to another.
#pragma once

#include "app/Message.h"

// Appends every item of FieldName in SourceMessagePntr to DestMessagePntr,
// under NewName when it is not null. B_BAD_VALUE for unusable arguments;
// an absent source field gives the lookup's status (B_NAME_NOT_FOUND).
status_t CopyBMessageField(const BMessage* SourceMessagePntr, BMessage* DestMessagePntr,
                           const char* FieldName, const char* NewName);
