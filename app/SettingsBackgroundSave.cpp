// The pulse's save of a large library in a child process. The child is a
// copy of the whole state as it was at the fork: it writes and syncs the
// ".new" file from that copy and ends, while the loop goes on serving
// requests. The pulse reaps it and puts the file in place as a save in
// the loop would; a change made meanwhile keeps g_SettingsNeedSaving set
// and is saved by a later pulse.

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/KalvaneApp.h"

namespace {

// The child's work. It touches no descriptor of the parent (its copies of
// the sockets and pipes are closed first, so no peer waits on them) and
// leaves by _exit, so that no exit handler of the parent runs twice.
[[noreturn]] void RunSaveChild(KalvaneApp* AppPntr, pid_t Parent, const std::string& Path,
                               status_t* StatusPntr) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a save outliving its process would race the next one
  if (getppid() != Parent) _exit(1);
  close_range(STDERR_FILENO + 1, ~0U, 0);
  *StatusPntr = AppPntr->WriteNewSettingsFile(Path);
  _exit(0);
}

}  // namespace

void KalvaneApp::SaveSettingsAtPulse() {
  if (m_CommandMap.size() < m_LeastCommandsForBackgroundSave) {
    m_LastPulseSaveFailed = LoadSaveSettings(false) != B_OK;
    return;
  }
  std::string Path;
  if (PrepareSettingsSave(&Path) != B_OK) {
    m_LastPulseSaveFailed = true;
    return;
  }
  if (m_SaveChildStatusPntr == nullptr) {
    void* Page =
        mmap(nullptr, sizeof(status_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (Page != MAP_FAILED) m_SaveChildStatusPntr = static_cast<status_t*>(Page);
  }
  if (m_SaveChildStatusPntr != nullptr)
    *m_SaveChildStatusPntr = B_INTERRUPTED;  // until the child says otherwise
  pid_t Parent = getpid();
  pid_t Child = m_SaveChildStatusPntr != nullptr ? fork() : -1;
  if (Child == 0) RunSaveChild(this, Parent, Path, m_SaveChildStatusPntr);
  if (Child < 0) {  // no child to be had: the loop saves
    m_LastPulseSaveFailed = FinishSettingsSave(WriteNewSettingsFile(Path), Path) != B_OK;
    return;
  }
  m_SaveChildPid = Child;
  m_SaveChildSettingsPath = Path;
}

void KalvaneApp::ReapBackgroundSave(bool Kill) {
  if (m_SaveChildPid <= 0) return;
  if (Kill) kill(m_SaveChildPid, SIGKILL);
  int WaitStatus = 0;
  pid_t Result;
  do Result = waitpid(m_SaveChildPid, &WaitStatus, Kill ? 0 : WNOHANG);
  while (Result < 0 && errno == EINTR);
  if (Result == 0) return;  // still writing
  m_SaveChildPid = -1;
  // A child that was killed, or reaped by someone else before it had
  // finished, has left the status as it was set at the fork.
  bool Exited = Result < 0 || (WIFEXITED(WaitStatus) && WEXITSTATUS(WaitStatus) == 0);
  status_t Status = Exited ? *m_SaveChildStatusPntr : B_INTERRUPTED;
  if (Kill)
    m_LastPulseSaveFailed = true;
  else
    m_LastPulseSaveFailed = FinishSettingsSave(Status, m_SaveChildSettingsPath) != B_OK;
}
