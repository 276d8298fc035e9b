// Deadlines on the system_time() clock, for the waits that poll.
#pragma once

#include "support/SupportDefs.h"

// The time timeout microseconds from now; B_INFINITE_TIMEOUT when the
// timeout is B_INFINITE_TIMEOUT or reaches past the end of the clock.
bigtime_t deadline_after(bigtime_t timeout);

// poll's timeout for the deadline: the milliseconds left, rounded up; -1
// for B_INFINITE_TIMEOUT, 0 once the deadline has passed.
int poll_timeout_until(bigtime_t deadline, bigtime_t now);
