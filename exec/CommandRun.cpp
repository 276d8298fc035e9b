// A run of a Command: starting it (the checks, the shell launched with its
// output into a pipe, the log file and the banner) and stopping it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/KalvaneApp.h"
#include "app/TemporaryFolder.h"
#include "exec/CommandLog.h"
#include "exec/ShellLauncher.h"
#include "model/Command.h"
#include "support/Errors.h"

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
  if (Code != B_OK) {
    // A scheduled start has nobody to hear the reason, so the log keeps it.
    AppendLogText(("\nCommand \"" + std::string(Name()) + "\" could not start on " +
                   CurrentTimeAsString() + ": " + ErrorTextPntr + " (" + StatusText(Code) + ").\n")
                      .c_str(),
                  -1);
    return Code;
  }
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
  if (g_App != nullptr) g_App->WantsPoll(this);
  return B_OK;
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

  std::string Problem;
  if (status_t Code = ExpandTemplateIntoCommandLine(&Problem); Code != B_OK) {
    snprintf(ErrorTextPntr, ErrorTextSize, "RunCommand: %s", Problem.c_str());
    return Code;
  }
  // A line that names the temporary folder finds it private to the user.
  std::string TemporaryFolder =
      CommandsTemporaryFolder(g_App != nullptr ? g_App->GetUserSpecifiedTemporaryDirectory() : "");
  if (m_CommandLine.find(TemporaryFolder) != std::string::npos) {
    if (status_t Code = PrepareTemporaryFolder(TemporaryFolder, &Problem); Code != B_OK) {
      snprintf(ErrorTextPntr, ErrorTextSize, "RunCommand: %s", Problem.c_str());
      return Code;
    }
  }

  snprintf(ErrorTextPntr, ErrorTextSize,
           "RunCommand: Trouble setting up StdOut pipe for Command \"%s\"", Name());
  if (m_PipeStdOutFromChild[0] != -1 || m_PipeStdOutFromChild[1] != -1) return B_NO_INIT;
  if (pipe2(m_PipeStdOutFromChild, O_CLOEXEC) != 0) return StatusFromErrno(errno);
  int ReadEnd = m_PipeStdOutFromChild[0];
  fcntl(ReadEnd, F_SETFL, fcntl(ReadEnd, F_GETFL) | O_NONBLOCK);

  pid_t ChildID = -1;
  LaunchStep FailedStep;
  status_t Code = LaunchShell(m_CommandLine.c_str(), m_PipeStdOutFromChild[1],
                              m_PipeStdOutFromChild[1], &ChildID, &FailedStep);
  if (Code != B_OK) {
    if (FailedStep == LaunchStep::kDevNull)
      snprintf(ErrorTextPntr, ErrorTextSize,
               "RunCommand: Failed to open /dev/null as new stdin for Command \"%s\"", Name());
    else if (FailedStep == LaunchStep::kLock)
      snprintf(ErrorTextPntr, ErrorTextSize,
               "RunCommand: Failed to lock the StdInOut semaphore for Command \"%s\"", Name());
    else
      snprintf(ErrorTextPntr, ErrorTextSize,
               "RunCommand: Failed to load /bin/sh to run Command \"%s\"", Name());
    ClosePipe(m_PipeStdOutFromChild);
    return Code;
  }
  // Only the child writes into the pipe, so that its end of output is seen.
  close(m_PipeStdOutFromChild[1]);
  m_PipeStdOutFromChild[1] = -1;
  m_ChildProcessID = ChildID;
  StartReadingOutput();

  if (m_LogFile != -1) {
    close(m_LogFile);
    m_LogFile = -1;
  }
  // A subsidiary writes into its ancestor's file.
  if (!IsSubsidiary() && m_LogFileEnabled) OpenLogFileForRun(*this);
  return B_OK;
}

status_t Command::StopRun(char* ErrorTextPntr, int ErrorTextSize) {
  if (!IsRunningOrWaiting()) {
    snprintf(ErrorTextPntr, ErrorTextSize,
             "Can't stop Command named \"%s\" because it is %s instead of %s", Name(),
             g_CommandStateNames[m_CommandState], g_CommandStateNames[CS_RUNNING]);
    return B_BUSY;
  }
  // The state moves on when the poll sees the shell end.
  return StopCommand(ErrorTextPntr, ErrorTextSize);
}

status_t Command::StopCommand(char* ErrorTextPntr, int ErrorTextSize) {
  for (Command* ChildPntr : m_CommandChildren) {
    if (!ChildPntr->IsSubsidiary()) continue;
    status_t Code = ChildPntr->StopCommand(ErrorTextPntr, ErrorTextSize);
    if (Code != B_OK) return Code;
  }
  snprintf(ErrorTextPntr, ErrorTextSize, "StopCommand: Unable to stop Command \"%s\".", Name());
  m_StopRequested = true;
  // No process of its own while it waits for its subsidiaries.
  if (m_ChildProcessID == -1) return B_OK;
  return StopShellGroup(m_ChildProcessID);
}

void Command::KillRunLeftAtQuit() {
  if (m_ChildProcessID <= 0 || KillShellGroup(m_ChildProcessID) != B_OK) return;
  AppendLogText(("\nCommand \"" + std::string(Name()) + "\" was still running at quitting time; " +
                 "its processes were killed on " + CurrentTimeAsString() + ".\n")
                    .c_str(),
                -1);
}

void Command::KillAfterGrace(bigtime_t KillAt) {
  m_KillAt = KillAt;
  for (Command* ChildPntr : m_CommandChildren)
    if (ChildPntr->IsSubsidiary()) ChildPntr->KillAfterGrace(KillAt);
}

void Command::KillIfGraceEnded() {
  if (m_KillAt == 0 || m_ChildProcessID <= 0 || system_time() < m_KillAt) return;
  KillShellGroup(m_ChildProcessID);
  m_KillAt = 0;
}
