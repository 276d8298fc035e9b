// `kalvanectl dump FILE`: prints the flattened message in a file.
#pragma once

// Prints the message in the file on standard output in the form the hey
// tool prints replies, and returns 0; when the file cannot be read or holds
// no valid message, prints one line naming the file and the reason on
// standard error and returns 1.
int DumpFile(const char* path);
