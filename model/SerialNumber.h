// The process-wide change-serial counter shared by the application,
// Commands and Fields.
#pragma once

#include "support/SupportDefs.h"

// Returns the counter's value and advances it by one, atomically. The first
// value is 0; past the largest int32 it wraps to the most negative one.
int32 GetNextSerialNumber();
