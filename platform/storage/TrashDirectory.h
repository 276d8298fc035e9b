// The freedesktop.org Trash that serves a path: the home trash for the file
// system of the user's data folder, otherwise a trash at the top of the
// item's own file system. The per-user trash folders are made when missing,
// with mode 0700, as desktop file managers do.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// The files/ folder of the trash that serves itemPath (examined without
// following a final link), in canonical form. Fails when the item does not
// exist or its file system offers no usable trash.
status_t find_trash_directory(const char* itemPath, std::string* filesPath);

// The home trash's files/ folder: $XDG_DATA_HOME/Trash/files.
status_t find_home_trash_directory(std::string* filesPath);

// The trash at the top of a file system mounted at topDirectory:
// ".Trash/UID" when ".Trash" is a real directory with the sticky bit,
// otherwise ".Trash-UID"; each must be a directory owned by the user.
status_t find_top_directory_trash(const char* topDirectory, std::string* filesPath);

// The folder whose paths a trash's info entries are relative to, or empty
// for the home trash, whose entries hold absolute paths.
std::string trash_top_directory(const std::string& filesPath);
