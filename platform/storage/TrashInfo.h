// The info/ entry that goes with each item in a freedesktop.org Trash, so
// that desktop file managers list the item and can put it back:
// info/NAME.trashinfo for files/NAME, holding the former path and the time.
#pragma once

#include <ctime>
#include <string>

#include "support/SupportDefs.h"

// Creates the entry for files/name exclusively: B_FILE_EXISTS when another
// item already has that name. originalPath is absolute; it is written
// relative to the trash's top folder for a trash outside the home.
status_t create_trash_info(const char* filesPath, const char* name, const char* originalPath);
status_t remove_trash_info(const char* filesPath, const char* name);
// The path of the entry for files/name.
std::string trash_info_path(const char* filesPath, const char* name);

// The entry's text for a former path (already made relative where needed)
// and a deletion time.
std::string trash_info_text(const std::string& path, const tm& deletionTime);
// Every byte but letters, digits, "-._~" and "/" as "%XX".
std::string trash_info_encode(const std::string& path);
