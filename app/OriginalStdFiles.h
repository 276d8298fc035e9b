// Close-on-exec duplicates of the standard error, input and output handles
// as they were at start-up, made by main.
#pragma once

extern int g_OriginalStdErr;
extern int g_OriginalStdIn;
extern int g_OriginalStdOut;
