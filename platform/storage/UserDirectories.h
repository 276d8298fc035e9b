// The user's own base folders, placed by the XDG base directory rules: a
// variable counts only when it holds an absolute path; otherwise the folder
// lies under the home ($HOME, else the user's password database entry).
#pragma once

#include <string>

#include "support/SupportDefs.h"

// The folder a variable names (XDG_RUNTIME_DIR, TMPDIR...) when it holds an
// absolute path, without trailing slashes ("/" stays); false when it is
// unset, empty or relative, which the base directory rules ignore.
bool absolute_directory_variable(const char* name, std::string* value);

// $XDG_CONFIG_HOME, else $HOME/.config. Nothing is made.
status_t find_user_config_home(std::string* path);

// $XDG_DATA_HOME, else $HOME/.local/share. Nothing is made.
status_t find_user_data_home(std::string* path);

// $XDG_STATE_HOME, else $HOME/.local/state. Nothing is made.
status_t find_user_state_home(std::string* path);
