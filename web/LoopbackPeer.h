// Which user a loopback TCP connection comes from. Any local process can
// connect to a loopback port; the kernel's socket diagnostics tell whose
// socket is at the other end.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include "support/SupportDefs.h"

// The owner of the TCP socket bound to peer and connected to local.
status_t loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local, uid_t* uid);
