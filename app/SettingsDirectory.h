// The folder of the settings file: "QORVKalvane" in the user settings
// directory. Commands keep their work and log folders under it too.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// Opens the folder, creating it and its missing parents with mode 0750
// when it does not open. On success *DirectoryFd is a close-on-exec
// descriptor the caller closes.
status_t OpenOrCreateSettingsDirectory(const std::string& DirectoryPath, int* DirectoryFd);
