// Rebuilding a Command, with its Fields and subsidiary children, straight
// from the flattened bytes of its archive, without building a message for
// it or for any archive inside it: the settings load meets many archives.
#pragma once

#include <memory>
#include <string_view>

#include "app/Archivable.h"

// Rebuilds the object the archive's bytes instantiate into, as
// instantiate_object does with the archive read into a message: the same
// objects (a Command, a Field, or none) made in the same order, each
// taking the handler token and serial it would take there. *ObjectPntr is
// null for an archive that rebuilds into nothing. False, with nothing made, for bytes that only
// that way is sure of: another form or byte order, a class other than a
// Command or a Field, a UserData entry holding a message, a message in a
// field the rebuild does not read, a deep family. True only when every
// message in the bytes was read on the way, so that they read through as
// a BMessageReader reads them (ReadsThroughWhereItLies).
bool RebuildFromArchiveBytes(std::string_view Bytes, std::unique_ptr<BArchivable>* ObjectPntr);
