// A client's connection to a running application's scripting socket.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// Connects to the socket of the application with the signature and checks
// that the other end is the same user. On success *fd is the connected,
// close-on-exec socket; on failure error gets one line to print, and
// B_NAME_NOT_FOUND means that the application is not running
// (error then says where nothing listens).
status_t connect_to_application(const char* signature, int* fd, std::string* error);
