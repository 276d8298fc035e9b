// Where an application's scripting socket lives, and the checks that keep
// its folder private to the user.
#pragma once

#include <sys/un.h>

#include <string>

#include "support/SupportDefs.h"

// $XDG_RUNTIME_DIR/NAME, or /tmp/NAME-UID when that is unset, where NAME is
// the part of the signature after its last '/'.
status_t socket_folder_for(const char* signature, std::string* folder);
std::string socket_path_in(const std::string& folder);
// The address of the socket at path; B_NAME_TOO_LONG, with problem saying
// so, when the path does not fit.
status_t socket_address_for(const std::string& path, sockaddr_un* address, std::string* problem);

// Makes the folder with mode 0700 when it is missing. An existing one must
// be a real directory (not a link), owned by the user, with mode 0700.
// On failure, problem gets a sentence saying what is wrong.
status_t prepare_socket_folder(const std::string& folder, std::string* problem);
// The same checks without making the folder.
status_t check_socket_folder(const std::string& folder, std::string* problem);
