// The status a finished shell reports, as the logs and callers see it.
#pragma once

#include "support/SupportDefs.h"

// The exit code of a normal exit, 128 plus the signal number for a process
// killed by a signal, from a status that waitpid gave; -1 for any other.
int32 ExitStatusFromWait(int WaitStatus);
