// Times and durations as people read them: the local time, and how far it
// lies from now.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// The local time to the minute: "Mon 2025-07-14 23:30".
std::string LocalTime(int64 seconds);

// How far when lies from now: "in 3 h 12 min", "2 days ago", "now".
std::string RelativeTime(int64 when, int64 now);

// A length of time: "0 s", "45 s", "1 min 5 s", "2 h 3 min", "1 day 2 h".
std::string Duration(int64 seconds);
