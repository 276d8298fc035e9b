// move_entry: renames a file, directory or link without ever replacing what
// is at the destination.
#pragma once

#include "support/SupportDefs.h"

// B_OK when from is now at to; B_FILE_EXISTS when something already is at
// to, which is left alone; any other failure of the rename as a status. On
// file systems that cannot rename exclusively, a file or link moves by a
// second link and the removal of the first, and a directory moves only
// after a check that the destination is free.
status_t move_entry(const char* from, const char* to);
