// The time stamp of the log messages.
#pragma once

// The current local time in the asctime form ("Sat Feb 17 17:20:21 2018")
// without its line end. The text lives in one static buffer that every call
// overwrites.
const char* CurrentTimeAsString();
