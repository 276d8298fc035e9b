// trash: moves a file, directory or link into the Trash of the volume it
// lives on, recording its former absolute path with it, so that it can be
// put back.
#pragma once

#include "support/SupportDefs.h"

// The attribute that carries an item's former absolute path (a string with
// its terminating NUL) while it is in the Trash.
extern const char* const kAttrOriginalPath;

// B_OK when the item was moved and its former path recorded. HAIKU_EALREADY
// when it is already in the Trash: it lies under the Trash folder, or
// carries kAttrOriginalPath inside some Trash's files/ folder (elsewhere the
// attribute is a leftover of an item put back, and is replaced). A leaf name
// too long for the Trash's info entry is shortened there. Any other failure
// leaves the item in place, except a failure to write the attribute after
// the move.
status_t trash(const char* f);
