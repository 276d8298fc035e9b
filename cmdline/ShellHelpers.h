// Evaluating short shell one-liners and capturing what they print, and
// escaping text for use between double quotes on a shell command line.
#pragma once

#include <string>

// Runs CommandLine through the shell that runs Commands, started as a run's
// shell is, and puts its standard output into Output, trailing newlines
// included; its standard error is the application's. Returns the shell's exit status (128
// plus the signal number when a signal ended it), or a negative status when
// the pipe could not be made or the shell not started.
int RunCLIString(std::string& Output, const char* CommandLine);

// Puts into Output what the date command prints for DateFormat (without its
// leading "+") at the time described by DateOffset (empty for now), with every
// newline removed.
void ExpandDateFormat(std::string& Output, const char* DateFormat, const char* DateOffset);

// Puts a backslash before each $, ", \ and ` of TheString.
void SafeEscape(std::string& TheString);
