// Stopping a run: SIGTERM to the shell's process group, subsidiary
// children first.
#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "model/Command.h"
#include "support/Errors.h"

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
  if (kill(-m_ChildProcessID, SIGTERM) != 0) return StatusFromErrno(errno);
  // A shell stopped by job control would not see SIGTERM until continued.
  kill(-m_ChildProcessID, SIGCONT);
  return B_OK;
}

void Command::KillAfterGrace(bigtime_t KillAt) {
  m_KillAt = KillAt;
  for (Command* ChildPntr : m_CommandChildren)
    if (ChildPntr->IsSubsidiary()) ChildPntr->KillAfterGrace(KillAt);
}
