// The log of a Command's runs, beside the in-memory text that Command
// keeps: the log file a run appends to, and the time stamp of its entries.
#pragma once

#include <string>

#include "support/SupportDefs.h"

class Command;

// The size at which a log file is rotated unless the settings say another:
// the file moves into the previous logs folder, replacing the one before,
// and a new file begins. The bound is checked after each write.
inline constexpr int64 kDefaultLogFileLimit = 16 * 1024 * 1024;

// The path a Command's log file has once it is rotated: the previous logs
// folder of the settings directory, then the sanitised name.
std::string PreviousLogFilePath(const Command& LoggingCommand);

// Opens the Command's log file for appending, creating its directory
// (0700) and the file (0600) when missing. When the directory or the file
// cannot be used, a note goes into the in-memory log and the run goes on
// without file logging.
void OpenLogFileForRun(Command& RunningCommand);

// The current local time in the asctime form ("Sat Feb 17 17:20:21 2018")
// without its line end. The text lives in one static buffer that every call
// overwrites.
const char* CurrentTimeAsString();
