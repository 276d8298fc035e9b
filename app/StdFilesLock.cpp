/*
 * Gives the launch lock's pointer its one definition, null from load time.
 */
#include "app/StdFilesLock.h"

BLocker* g_LockStdFilesPntr = nullptr;
