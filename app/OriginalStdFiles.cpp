/*
 * Defines the saved standard handles, each -1, no valid descriptor, until set.
 */
#include "app/OriginalStdFiles.h"

int g_OriginalStdErr = -1;
int g_OriginalStdIn = -1;
int g_OriginalStdOut = -1;
