// The poll: one step of a Command's run state machine per pulse; and the
// reading of a run's output as the loop finds its pipe readable.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/KalvaneApp.h"
#include "exec/CommandLog.h"
#include "exec/CronNextStart.h"
#include "exec/ShellLauncher.h"
#include "model/Command.h"

static const int kReadChunkSize = 65536;
static const int32 kPollThreshold = 3;

static void StartChildren(Command& Parent) {
  for (Command* ChildPntr : Parent.m_CommandChildren) ChildPntr->ParentCommandFinished();
}

// Moves one chunk of output into the log: the count read, 0 at the end of
// the output, or -1 with errno.
static ssize_t ReadOutputChunk(Command& Running) {
  char Buffer[kReadChunkSize];
  ssize_t Count = read(Running.m_PipeStdOutFromChild[0], Buffer, sizeof(Buffer));
  if (Count > 0) {
    Running.m_RunOutputBytes += Count;
    Running.AppendLogText(Buffer, static_cast<int32>(Count));
  }
  return Count;
}

// No output yet while some process still holds the writing side.
static bool OutputMayFollow(ssize_t Count) {
  return Count > 0 || (Count < 0 && (errno == EAGAIN || errno == EINTR));
}

void Command::StartReadingOutput() {
  int ReadEnd = m_PipeStdOutFromChild[0];
  if (g_App == nullptr || ReadEnd == -1) return;
  g_App->WatchDescriptor(ReadEnd, [this, ReadEnd] {
    // The end of the output, like the pipe's closing, is the poll's to act
    // on: it writes the finish line once the shell has ended.
    if (m_PipeStdOutFromChild[0] != ReadEnd || !OutputMayFollow(ReadOutputChunk(*this)))
      g_App->UnwatchDescriptor(ReadEnd);
  });
}

void Command::StopReadingOutput() {
  if (g_App != nullptr && m_PipeStdOutFromChild[0] != -1)
    g_App->UnwatchDescriptor(m_PipeStdOutFromChild[0]);
}

// Once the output has ended, collects the shell's status. The loop reads
// the output as it comes, until its end; only without the loop's reading
// does the poll move a chunk into the log itself.
static void PollRunning(Command& Running) {
  Running.KillIfGraceEnded();
  int& ReadEnd = Running.m_PipeStdOutFromChild[0];
  if (ReadEnd != -1) {
    if (g_App != nullptr && g_App->IsWatching(ReadEnd)) return;
    if (OutputMayFollow(ReadOutputChunk(Running))) return;
    Running.StopReadingOutput();
    close(ReadEnd);
    ReadEnd = -1;
  }

  // Without a process id, waitpid would reap any child of the application.
  // The status reads -1 while the shell is still being waited for.
  Running.m_ChildProcessExitCode = -1;
  int WaitStatus = 0;
  pid_t Result = -1;
  if (Running.m_ChildProcessID > 0) Result = waitpid(Running.m_ChildProcessID, &WaitStatus, WNOHANG);
  if (Result == 0) return;
  if (Result > 0) Running.m_ChildProcessExitCode = ExitStatusFromWait(WaitStatus);
  Running.m_ChildProcessID = -1;
  if (Running.m_ChildProcessExitCode == 0) StartChildren(Running);
  Running.m_NoChildrenPollCount = 0;
  Running.m_CommandState = CS_WAIT_SUBSIDIARY;
  Running.ChangeHappened(false);
}

// Finishes the run once no subsidiary child has been busy for three polls.
static void PollWaitSubsidiary(Command& Waiting) {
  bool Busy = false;
  for (Command* ChildPntr : Waiting.m_CommandChildren)
    if (ChildPntr->IsSubsidiary() && ChildPntr->IsRunningOrWaiting()) Busy = true;
  Waiting.m_NoChildrenPollCount = Busy ? 0 : Waiting.m_NoChildrenPollCount + 1;
  if (Waiting.m_NoChildrenPollCount < kPollThreshold) return;

  // The family's status: this run's own, else the first failing
  // subsidiary's.
  for (Command* ChildPntr : Waiting.m_CommandChildren)
    if (ChildPntr->IsSubsidiary() && Waiting.m_ChildProcessExitCode == 0)
      Waiting.m_ChildProcessExitCode = ChildPntr->m_ChildProcessExitCode;

  char Message[2048];
  snprintf(Message, sizeof(Message),
           "%s \"%s\" finished on %s.\nIt provided an exit code of %d (by convention zero means "
           "OK).\n",
           Waiting.IsSubsidiary() ? "Subcommand" : "Command", Waiting.Name(),
           CurrentTimeAsString(), static_cast<int>(Waiting.m_ChildProcessExitCode));
  Waiting.AppendLogText(Message, -1);

  // For a top-level Command this ends the file logging of the whole family.
  if (Waiting.m_LogFile != -1) {
    close(Waiting.m_LogFile);
    Waiting.m_LogFile = -1;
  }
  Waiting.m_CommandState = CS_READY_TO_RUN;
  Waiting.m_KillAt = 0;
  if (g_App != nullptr) g_App->RunEnded(Waiting);
  Waiting.ChangeHappened(false);
}

static bool NeverStarted(const tm& LastStart) {
  return LastStart.tm_year == 0 && LastStart.tm_min == 0 && LastStart.tm_hour == 0 &&
         LastStart.tm_mday == 0 && LastStart.tm_mon == 0;
}

static bool TriggerFired(Command& Ready, const tm* CurrentTime) {
  switch (Ready.m_TriggerType) {
    case TRG_NAMED_COMMAND: {
      bool Fired = Ready.m_TriggerNamedCommandHasFinished;
      Ready.m_TriggerNamedCommandHasFinished = false;
      return Fired;
    }
    case TRG_CRON:
      // At most once in a local minute; the repeated hour when daylight
      // saving ends differs in its flag.
      return CurrentTime != nullptr && !SameLocalMinute(*CurrentTime, Ready.m_LastRunStartTime) &&
             Ready.m_TriggerCronBits.TimeMatches(CurrentTime);
    case TRG_REBOOT:
      return NeverStarted(Ready.m_LastRunStartTime);
    default:
      return false;
  }
}

// A disabled subsidiary runs nothing but lets its own children go on.
static void PartialRun(Command& Skipped) {
  char Message[2048];
  snprintf(Message, sizeof(Message), "Subcommand \"%s\" is disabled, actions skipped on %s.\n",
           Skipped.Name(), CurrentTimeAsString());
  Skipped.AppendLogText(Message, -1);
  Skipped.m_NoChildrenPollCount = 0;
  Skipped.m_CommandState = CS_WAIT_SUBSIDIARY;
  Skipped.ChangeHappened(false);
  StartChildren(Skipped);
}

// The start goes through the application's scripting like any client's
// request, with all of its checks; nobody waits for the reply.
static void PostStartRequest(Command& Ready) {
  if (g_App == nullptr) return;
  BMessage Request(B_EXECUTE_PROPERTY);
  Request.AddSpecifier("Run");
  Request.AddSpecifier("Command", Ready.Name());
  g_App->PostMessage(&Request);
}

static void PollReadyToRun(Command& Ready, const tm* CurrentTime) {
  if (!TriggerFired(Ready, CurrentTime)) return;
  if (Ready.m_Disabled) {
    if (Ready.IsSubsidiary()) PartialRun(Ready);
    return;
  }
  PostStartRequest(Ready);
}

void Command::PollAndUpdate(const tm* CurrentTime) {
  switch (m_CommandState) {
    case CS_RUNNING:
      PollRunning(*this);
      break;
    case CS_WAIT_SUBSIDIARY:
      PollWaitSubsidiary(*this);
      break;
    case CS_READY_TO_RUN:
      PollReadyToRun(*this, CurrentTime);
      break;
    default:
      break;
  }
}
