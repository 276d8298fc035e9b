/*
 * Folds a waitpid status into one number: death by SIGTERM gives 143.
 */
#include "exec/ExitStatusFromWait.h"

#include <sys/wait.h>

int32 ExitStatusFromWait(int WaitStatus) {
  if (WIFEXITED(WaitStatus)) return WEXITSTATUS(WaitStatus);
  if (WIFSIGNALED(WaitStatus)) return 128 + WTERMSIG(WaitStatus);
  return -1;
}
