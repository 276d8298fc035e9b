// The longest command line a run can hand to the shell: Linux takes no
// single argument of more than 131072 bytes with its terminating NUL.
#pragma once

#include <cstddef>

inline constexpr size_t kLongestCommandLine = 131072 - 1;
