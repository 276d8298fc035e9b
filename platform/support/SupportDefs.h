// Basic types of the platform: fixed-width integers, status codes, times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;   // microseconds
typedef uint32 type_code;
typedef int32 thread_id;

#define B_INFINITE_TIMEOUT (INT64_MAX)

// Marks the functions that every idle wake-up of the loop runs. The
// compiler gathers them in the hot part of the program's code, so that a
// wake-up, which finds all of its memory cold, touches a few pages of code
// rather than a page for each function.
#define IDLE_PATH [[gnu::hot]]

#include "support/Errors.h"
#include "support/TypeConstants.h"

// Microseconds on a monotonic clock, as the platform's system_time().
bigtime_t system_time();
