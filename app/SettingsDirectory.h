// The folder of the settings file: "QORVKalvane" in the user settings
// directory. Commands keep their work and log folders under it too.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// The path the application keeps for its settings: the user settings
// directory (made if missing) plus "QORVKalvane", or "." when the platform
// cannot give the user settings directory.
std::string FindSettingsDirectoryPath();

// The settings file of the folder: "QORVKalvane Settings" in it, or, when
// that is a symbolic link (as dotfile managers make), the file the links
// lead to, whether or not it exists yet. Saves write there, so the link
// stays a link.
std::string FindSettingsFilePath(const std::string& DirectoryPath);

// Opens the folder, creating it and its missing parents with mode 0750
// when it does not open. On success *DirectoryFd is a close-on-exec
// descriptor the caller closes.
status_t OpenOrCreateSettingsDirectory(const std::string& DirectoryPath, int* DirectoryFd);

// Single launch per library: takes the lock file in the folder (made if
// missing), held through the close-on-exec descriptor *LockFd for as long
// as the application lives. B_ALREADY_RUNNING when another instance holds
// it; every failure is explained on standard error.
status_t LockSettingsDirectory(const std::string& DirectoryPath, int* LockFd);
