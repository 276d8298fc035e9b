// create_directory: makes a folder and any missing parents.
#pragma once

#include <sys/types.h>

#include "support/SupportDefs.h"

// B_OK when path is a directory afterwards (made now or already there).
// New folders get mode (less the umask).
status_t create_directory(const char* path, mode_t mode);
