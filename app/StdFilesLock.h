// The one process-wide lock, held while a child process is being launched so
// that launches never overlap. main creates it at start; until then it is
// null and launches go unlocked.
#pragma once

#include "support/Locker.h"

extern BLocker* g_LockStdFilesPntr;
