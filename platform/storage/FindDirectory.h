// find_directory: the platform's well-known folders, placed the Linux way.
#pragma once

#include <string>

#include "support/SupportDefs.h"

enum directory_which {
  B_USER_SETTINGS_DIRECTORY,  // $XDG_CONFIG_HOME, else $HOME/.config
  B_USER_ADDONS_DIRECTORY,    // $XDG_DATA_HOME, else $HOME/.local/share
  B_BEOS_ADDONS_DIRECTORY,    // the install's data directory: share/ beside
                              // the program's folder, else the configured one
  B_COMMON_TEMP_DIRECTORY,    // $TMPDIR, else /tmp
  B_USER_VAR_DIRECTORY,       // $XDG_STATE_HOME, else $HOME/.local/state
  B_TRASH_DIRECTORY,          // the Trash files/ folder serving volumePath
};

// Puts the folder's path into path. With createIt the folder (and its
// parents) is made when missing. volumePath picks the volume for the Trash.
status_t find_directory(directory_which which, std::string* path, bool createIt = false,
                        const char* volumePath = nullptr);
