// The folder under which Commands get their temporary directories. It must
// be the user's alone: in a shared /tmp another user could make it first,
// or plant a link there, and read or feed what Commands put in it.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// "QORVKalvane" in the user's temporary-directory setting when there is
// one, else in $TMPDIR, else in $XDG_RUNTIME_DIR, else "/tmp/QORVKalvane-UID".
// Variables that are not absolute paths are ignored.
std::string CommandsTemporaryFolder(const std::string& UserSetting);

// Makes the folder (and its parents) with mode 0700 when missing. An
// existing one must be a real directory (not a link) owned by the user;
// one of ours with a wider mode, as earlier versions made it, gets 0700,
// said once on standard error. On failure, Problem says what is wrong.
status_t PrepareTemporaryFolder(const std::string& Folder, std::string* Problem);
