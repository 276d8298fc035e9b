/*
 * Runs a command line in a shell of its own session and later signals that whole session's process
 * group. LaunchShell opens /dev/null for the child's input, takes the standard-handle lock around
 * the spawn, and gives back the child's ID. As the shell leads its group, that ID also serves as
 * the GroupID for stopping or killing. Waiting for the child is left to the caller, who can pass
 * the wait status to ExitStatusFromWait.
 */
#include "exec/ShellLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/StdFilesLock.h"
#include "support/Errors.h"

extern char** environ;

namespace {

// Holds the standard-handle lock, when main has made one, for its lifetime.
class StdFilesLockHolder {
 public:
  // With no lock made, this counts as held, so the launch goes ahead.
  StdFilesLockHolder()
      : m_LockPntr(g_LockStdFilesPntr), m_Held(m_LockPntr == nullptr || m_LockPntr->Lock()) {}
  ~StdFilesLockHolder() {
    if (m_LockPntr != nullptr && m_Held) m_LockPntr->Unlock();
  }
  StdFilesLockHolder(const StdFilesLockHolder&) = delete;
  StdFilesLockHolder& operator=(const StdFilesLockHolder&) = delete;

  bool IsHeld() const { return m_Held; }

 private:
  BLocker* m_LockPntr;
  bool m_Held;
};

int Spawn(const char* CommandLine, int DevNullFD, int OutputFD, int ErrorFD, pid_t* ChildIDPntr) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // A descriptor already in its place (the application's own standard
  // error) just loses its close-on-exec flag.
  posix_spawn_file_actions_adddup2(&Actions, DevNullFD, 0);
  posix_spawn_file_actions_adddup2(&Actions, OutputFD, 1);
  posix_spawn_file_actions_adddup2(&Actions, ErrorFD, 2);
  // File actions run in order, so this must follow the dup2 calls, whose source descriptors it
  // closes.
  posix_spawn_file_actions_addclosefrom_np(&Actions, 3);

  // A session of its own also makes the shell the leader of a new process
  // group, so that a stop reaches everything it started.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t NoSignals, AllSignals;
  sigemptyset(&NoSignals);
  sigfillset(&AllSignals);
  // A spawned process inherits blocked and ignored signals, which could otherwise leave the shell
  // deaf to SIGTERM.
  posix_spawnattr_setsigmask(&Attributes, &NoSignals);
  posix_spawnattr_setsigdefault(&Attributes, &AllSignals);
  posix_spawnattr_setflags(&Attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const char* Arguments[] = {ShellPath(), "-c", CommandLine, nullptr};
  // posix_spawn returns the error number itself instead of setting errno.
  int Result = posix_spawn(ChildIDPntr, ShellPath(), &Actions, &Attributes,
                           const_cast<char* const*>(Arguments), environ);

  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  return Result;
}

}  // namespace

const char* ShellPath() {
  static const char* const s_Shell = access("/bin/bash", X_OK) == 0 ? "/bin/bash" : "/bin/sh";
  return s_Shell;
}

status_t LaunchShell(const char* CommandLine, int OutputFD, int ErrorFD, pid_t* ChildIDPntr,
                     LaunchStep* FailedStepPntr) {
  LaunchStep Unused;
  LaunchStep& FailedStep = FailedStepPntr != nullptr ? *FailedStepPntr : Unused;

  // Set before each attempt, so it means something only when the launch fails; after success it
  // reads kSpawn.
  FailedStep = LaunchStep::kDevNull;
  int DevNullFD = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (DevNullFD < 0) return StatusFromErrno(errno);

  status_t Status = HAIKU_ENOLCK;
  FailedStep = LaunchStep::kLock;
  {
    StdFilesLockHolder Lock;
    if (Lock.IsHeld()) {
      FailedStep = LaunchStep::kSpawn;
      Status = StatusFromErrno(Spawn(CommandLine, DevNullFD, OutputFD, ErrorFD, ChildIDPntr));
    }
  }
  close(DevNullFD);
  return Status;
}

status_t StopShellGroup(pid_t GroupID) {
  if (kill(-GroupID, SIGTERM) != 0) return StatusFromErrno(errno);
  // A suspended process acts on the pending SIGTERM only once it is continued.
  kill(-GroupID, SIGCONT);
  return B_OK;
}

void KillShellGroup(pid_t GroupID) { kill(-GroupID, SIGKILL); }

// Exit code 3 gives 3, death by SIGTERM (15) gives 143, and a merely stopped child gives -1.
int32 ExitStatusFromWait(int WaitStatus) {
  if (WIFEXITED(WaitStatus)) return WEXITSTATUS(WaitStatus);
  if (WIFSIGNALED(WaitStatus)) return 128 + WTERMSIG(WaitStatus);
  return -1;
}
