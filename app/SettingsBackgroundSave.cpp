// The pulse's save of a large library in a child process. The child is a
// copy of the whole state as it was at the fork: it writes and syncs the
// ".new" file from that copy, puts it in place (a rename over a large file
// frees its blocks, which takes long too) and ends, while the loop goes on
// serving requests; it makes the archives on threads of its own
// (app/ArchiveSlices.h), which it may start since the fork happens only
// while no other thread holds the allocator. The pulse reaps it. A change
// made meanwhile keeps g_SettingsNeedSaving set and is saved by a later
// pulse. The fork copies the page tables of the whole heap, so a library
// this large keeps its heap in huge pages: a pulse begins a pass when the
// heap has grown, and so does the end of each save, whose child made the
// loop's writes split some.

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"

namespace {

// The child's work. It touches no descriptor of the parent (its copies of
// the sockets and pipes are closed first, so no peer waits on them) and
// leaves by _exit, so that no exit handler of the parent runs twice. It
// reports its own failures, on the standard error it shares.
[[noreturn]] void RunSaveChild(KalvaneApp* AppPntr, pid_t Parent, const std::string& Path,
                               KalvaneApp::SaveChildReport* ReportPntr) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a save outliving its process would race the next one
  if (getppid() != Parent) _exit(1);
  close_range(STDERR_FILENO + 1, ~0U, 0);
  status_t Status = AppPntr->WriteNewSettingsFile(Path);
  ReportPntr->Status = AppPntr->FinishSettingsSave(Status, Path, &ReportPntr->SavedSinceLoad);
  ReportPntr->Finished = true;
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
  if (m_SaveChildReportPntr == nullptr) {
    void* Page = mmap(nullptr, sizeof(SaveChildReport), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (Page != MAP_FAILED) m_SaveChildReportPntr = static_cast<SaveChildReport*>(Page);
  }
  pid_t Child = -1;
  if (m_SaveChildReportPntr != nullptr) {
    // As it stands until the child says otherwise.
    *m_SaveChildReportPntr = {false, B_INTERRUPTED, m_SettingsSavedSinceLoad};
    pid_t Parent = getpid();
    Child = fork();
    if (Child == 0) RunSaveChild(this, Parent, Path, m_SaveChildReportPntr);
  }
  if (Child < 0) {  // no child to be had: the loop saves
    m_LastPulseSaveFailed =
        FinishSettingsSave(WriteNewSettingsFile(Path), Path, &m_SettingsSavedSinceLoad) != B_OK;
    return;
  }
  m_SaveChildPid = Child;
  m_SaveChildSettingsPath = Path;
}

void KalvaneApp::ReapBackgroundSave(bool Kill) {
  bool Large = m_CommandMap.size() >= m_LeastCommandsForBackgroundSave;
  if (m_SaveChildPid <= 0) {
    // A pending save goes first: its fork waits for no pass to end.
    if (Large && !Kill && !g_SettingsNeedSaving) m_HeapHugePages.StartPass(false);
    return;
  }
  if (Kill) kill(m_SaveChildPid, SIGKILL);
  int WaitStatus = 0;
  pid_t Result;
  do Result = waitpid(m_SaveChildPid, &WaitStatus, Kill ? 0 : WNOHANG);
  while (Result < 0 && errno == EINTR);
  if (Result == 0) return;  // still saving
  m_SaveChildPid = -1;
  if (Large && !Kill && !g_SettingsNeedSaving) m_HeapHugePages.StartPass(true);
  // A child that was killed, or reaped by someone else before it had
  // finished, has left the report as it was at the fork; one killed after
  // it kept the backup has said so.
  m_SettingsSavedSinceLoad = m_SaveChildReportPntr->SavedSinceLoad;
  status_t Status = m_SaveChildReportPntr->Status;
  if (!m_SaveChildReportPntr->Finished && !Kill) {
    char Text[2048];
    snprintf(Text, sizeof Text, "Can't write settings file \"%s%s\"",
             m_SaveChildSettingsPath.c_str(), kNewFileSuffix);
    DisplayErrorMessage(Text, Status, "Saving Settings Error");
  }
  m_LastPulseSaveFailed = Kill || Status != B_OK;
}
