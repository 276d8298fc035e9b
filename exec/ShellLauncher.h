// The one place where the system starts child processes: a shell running
// one command line, how the shell's process group is told to stop, and the
// status a finished shell reports.
#pragma once

#include <sys/types.h>

#include "support/SupportDefs.h"

// The shell that runs every command line: /bin/bash where it is installed
// (the Templates are written for it), else /bin/sh.
const char* ShellPath();

// The step of a launch that failed.
enum class LaunchStep { kDevNull, kLock, kSpawn };

// Starts ShellPath() with the arguments "-c" and CommandLine and the
// program's environment. The shell leads a session of its own, so it has no
// controlling terminal and leads a new process group whose id is its
// process id. Its standard input reads /dev/null, its standard output is
// OutputFD and its standard error ErrorFD; it inherits no other descriptor,
// no blocked signal and no signal disposition. The standard-handle lock is
// held for the launch, so launches never overlap.
//
// Returns B_OK with the shell's id in *ChildIDPntr, or the failure's status
// with the step that failed in *FailedStepPntr.
status_t LaunchShell(const char* CommandLine, int OutputFD, int ErrorFD, pid_t* ChildIDPntr,
                     LaunchStep* FailedStepPntr = nullptr);

// Asks the whole process group GroupID to end: SIGTERM, then SIGCONT so that
// a member stopped by a signal wakes up to take it. Returns B_OK or the
// status of the failed SIGTERM.
status_t StopShellGroup(pid_t GroupID);

// Ends the whole process group GroupID at once: SIGKILL, for a group that
// outlived its time to stop.
void KillShellGroup(pid_t GroupID);

// The exit code of a normal exit, 128 plus the signal number for a process
// killed by a signal, from a status that waitpid gave; -1 for any other.
int32 ExitStatusFromWait(int WaitStatus);
