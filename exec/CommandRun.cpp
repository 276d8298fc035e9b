// Starting a run of a Command: the checks, the shell launched with its
// output into a pipe, the log file and the banner.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/KalvaneApp.h"
#include "app/StdFilesLock.h"
#include "exec/CommandLogFile.h"
#include "exec/CurrentTimeAsString.h"
#include "model/Command.h"
#include "support/Errors.h"

extern char** environ;

status_t Command::StartRun(char* ErrorTextPntr, int ErrorTextSize) {
  if (g_QuitCountdown >= 0) {
    snprintf(ErrorTextPntr, ErrorTextSize,
             "Can't run Command named \"%s\" because QORVKalvane is in the process of shutting "
             "down",
             Name());
    return B_BUSY;
  }
  // A disabled Command may still be run on request.
  if (m_CommandState != CS_READY_TO_RUN) {
    snprintf(ErrorTextPntr, ErrorTextSize,
             "Can't run Command named \"%s\" because it is %s instead of %s", Name(),
             g_CommandStateNames[m_CommandState], g_CommandStateNames[CS_READY_TO_RUN]);
    return B_BUSY;
  }
  status_t Code = RunCommand(ErrorTextPntr, ErrorTextSize);
  if (Code != B_OK) return Code;
  m_StopRequested = false;
  m_KillAt = 0;
  m_RunOutputBytes = 0;
  if (g_App != nullptr) g_App->RunStarted(*this);

  // A top-level run opens with a rule; a subsidiary's entry sits inside
  // its ancestor's.
  std::string Banner = "\n";
  Banner += IsSubsidiary() ? "Subcommand" : std::string(80, '=') + "\n\nCommand";
  Banner += std::string(" \"") + Name() + "\" started on " + CurrentTimeAsString() + ".\n";
  AppendLogText(Banner.c_str(), -1);
  AppendLogText(m_CommandLine.c_str(), -1);
  AppendLogText("\n", -1);

  m_CommandState = CS_RUNNING;
  ChangeHappened(false);
  return B_OK;
}

// Starts "/bin/sh -c CommandLine" leading a process group of its own, with
// standard input from /dev/null and standard output and error into
// WriteEnd. The child keeps no other descriptor (ours are close-on-exec
// anyway) and none of the signal mask or dispositions of the application's
// signal handling, so that SIGTERM reaches it.
static int SpawnShell(const std::string& CommandLine, int DevNullFD, int WriteEnd,
                      pid_t* ChildIDPntr) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, DevNullFD, 0);
  posix_spawn_file_actions_adddup2(&Actions, WriteEnd, 1);
  posix_spawn_file_actions_adddup2(&Actions, WriteEnd, 2);
  posix_spawn_file_actions_addclosefrom_np(&Actions, 3);

  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t NoSignals, AllSignals;
  sigemptyset(&NoSignals);
  sigfillset(&AllSignals);
  posix_spawnattr_setsigmask(&Attributes, &NoSignals);
  posix_spawnattr_setsigdefault(&Attributes, &AllSignals);
  posix_spawnattr_setpgroup(&Attributes, 0);
  posix_spawnattr_setflags(&Attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string Shell = "/bin/sh", Option = "-c", Line = CommandLine;
  char* Arguments[] = {Shell.data(), Option.data(), Line.data(), nullptr};
  int Result = posix_spawn(ChildIDPntr, "/bin/sh", &Actions, &Attributes, Arguments, environ);

  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  return Result;
}

static void ClosePipe(int Pipe[2]) {
  for (int Index = 0; Index < 2; Index++) {
    if (Pipe[Index] != -1) close(Pipe[Index]);
    Pipe[Index] = -1;
  }
}

status_t Command::RunCommand(char* ErrorTextPntr, int ErrorTextSize) {
  // Counted as the last start even if the launch fails below.
  time_t Now = time(nullptr);
  localtime_r(&Now, &m_LastRunStartTime);

  ExpandTemplateIntoCommandLine();

  snprintf(ErrorTextPntr, ErrorTextSize,
           "RunCommand: Trouble setting up StdOut pipe for Command \"%s\"", Name());
  if (m_PipeStdOutFromChild[0] != -1 || m_PipeStdOutFromChild[1] != -1) return B_NO_INIT;
  if (pipe2(m_PipeStdOutFromChild, O_CLOEXEC) != 0) return StatusFromErrno(errno);
  int ReadEnd = m_PipeStdOutFromChild[0];
  fcntl(ReadEnd, F_SETFL, fcntl(ReadEnd, F_GETFL) | O_NONBLOCK);

  int DevNullFD = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (DevNullFD < 0) {
    status_t Code = StatusFromErrno(errno);
    snprintf(ErrorTextPntr, ErrorTextSize,
             "RunCommand: Failed to open /dev/null as new stdin for Command \"%s\"", Name());
    ClosePipe(m_PipeStdOutFromChild);
    return Code;
  }

  // Launches never overlap; before main has made the lock they go unlocked.
  if (g_LockStdFilesPntr != nullptr && !g_LockStdFilesPntr->Lock()) {
    snprintf(ErrorTextPntr, ErrorTextSize,
             "RunCommand: Failed to lock the StdInOut semaphore for Command \"%s\"", Name());
    close(DevNullFD);
    ClosePipe(m_PipeStdOutFromChild);
    return HAIKU_ENOLCK;
  }
  pid_t ChildID = -1;
  int SpawnResult = SpawnShell(m_CommandLine, DevNullFD, m_PipeStdOutFromChild[1], &ChildID);
  if (g_LockStdFilesPntr != nullptr) g_LockStdFilesPntr->Unlock();
  close(DevNullFD);

  if (SpawnResult != 0) {
    snprintf(ErrorTextPntr, ErrorTextSize,
             "RunCommand: Failed to load /bin/sh to run Command \"%s\"", Name());
    ClosePipe(m_PipeStdOutFromChild);
    return StatusFromErrno(SpawnResult);
  }
  // Only the child writes into the pipe, so that its end of output is seen.
  close(m_PipeStdOutFromChild[1]);
  m_PipeStdOutFromChild[1] = -1;
  m_ChildProcessID = ChildID;

  if (m_LogFile != -1) {
    close(m_LogFile);
    m_LogFile = -1;
  }
  // A subsidiary writes into its ancestor's file.
  if (!IsSubsidiary() && m_LogFileEnabled) OpenLogFileForRun(*this);
  return B_OK;
}
