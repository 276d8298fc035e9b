/*
 * Turns timeouts into deadlines, and deadlines back into poll timeouts.
 */
#include "support/Deadline.h"

#include <algorithm>

bigtime_t deadline_after(bigtime_t timeout) {
  bigtime_t now = system_time();
  // Subtracting avoids overflow in now + timeout.
  if (timeout == B_INFINITE_TIMEOUT || timeout > B_INFINITE_TIMEOUT - now)
    return B_INFINITE_TIMEOUT;
  return now + timeout;
}

IDLE_PATH int poll_timeout_until(bigtime_t deadline, bigtime_t now) {
  if (deadline == B_INFINITE_TIMEOUT) return -1;
  if (deadline <= now) return 0;
  // 1 microsecond left gives 1 ms, not a busy 0.
  return static_cast<int>(std::min<bigtime_t>((deadline - now + 999) / 1000, 1 << 30));
}
