/*
 * Reads the monotonic clock, which changes of the wall-clock time don't move.
 */
#include <time.h>

#include "support/SupportDefs.h"

IDLE_PATH bigtime_t system_time() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
